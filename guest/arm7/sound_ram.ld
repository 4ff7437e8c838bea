/* Sound programs that the ARM7 runs from its reset: linked at 0, where the
 * exception vectors are; the SH-4 copies the raw image to the start of
 * sound RAM. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)
SECTIONS
{
  . = 0;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* The image is copied raw: no zero-initialised data. */
  .bss : { *(.bss .bss.* COMMON) }
  ASSERT(SIZEOF(.bss) == 0, "sound programs keep no .bss")
  /DISCARD/ : { *(.comment) *(.note*) *(.ARM.attributes) *(.ARM.exidx*) *(.eh_frame*) }
}
