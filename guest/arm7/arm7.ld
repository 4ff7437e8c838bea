/* ARM7 guest programs, one image for both runners: linked at 0x8000 inside
 * the 2 MB of sound RAM (the raw image is copied there), which also runs
 * under qemu-arm user mode.  One writable segment: the programs patch the
 * instruction they test into their own code. */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)
PHDRS { image PT_LOAD FLAGS(7); }
SECTIONS
{
  . = 0x8000;
  .text : { *(.text.start) *(.text .text.*) } :image
  .rodata : { *(.rodata .rodata.*) }
  /* Data on pages of their own: qemu retranslates the code of a page
   * that is written to. */
  . = ALIGN(0x1000);
  .data : { *(.data .data.*) }
  . = ALIGN(0x1000);
  __bss_start = .;
  .bss : { *(.bss .bss.* COMMON) }
  . = ALIGN(4);
  __bss_end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.ARM.attributes) *(.ARM.exidx*) *(.eh_frame*) }
}
