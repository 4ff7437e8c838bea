# Every guest program: guest_program(<name> <sources relative to guest/>).
guest_program(demo demo/demo.c)
guest_program(sh4mem sh4mem/sh4mem.c sh4mem/mem_forms.S)
guest_program(vblank_irq irq/vblank_irq.S)
guest_program(fp_vectors sh4fp/fp_vectors.c)
guest_program(fp_diff sh4fp/fp_diff.c sh4fp/fp_moves.S)
# SH-4 interpreter: integer, logic, shift, multiply, division-step and branch
# instructions (differential against qemu-sh4 and a host model), and the
# benchmark kernels.
guest_program(int_alu sh4/int_alu.c)
guest_program(int_model sh4/int_model.c)
guest_program(int_divide sh4/int_divide.c)
guest_program(int_fuzz sh4/int_fuzz.c sh4/int_fuzz_entry.S)
guest_program(int_branch sh4/int_branch.c sh4/int_branch.S)
guest_program(bench_checksum sh4/bench_checksum.c)
guest_program(bench_sort sh4/bench_sort.c)
guest_program(bench_float sh4/bench_float.c)
guest_program(bench_divide sh4/bench_divide.c)
guest_program(bench_empty sh4/bench_empty.c)
# Hostile guests of the program tests: a register written in a loop, a CPU
# that sleeps for good, a fatal instruction after a flash write.
guest_program(sort_dma_flood shell/sort_dma_flood.S)
guest_program(sleep_forever shell/sleep_forever.S)
guest_program(ldtlb_after_flash shell/ldtlb_after_flash.S)
# Bulk transfers started in a loop (the selector in flash picks which), and
# unsupported GD-ROM commands raised one after another.
guest_program(bus_flood shell/bus_flood.c)
guest_program(gdrom_bad_commands shell/gdrom_bad_commands.c)
guest_program(timer_irq irq/timer_irq.S)
# Vertical-blank and timer interrupts over hundreds of frames with a
# vertical-blank handler that clears its status bit late (emulator only;
# both engines).
guest_program(late_ack_irq irq/late_ack_irq.S)
# System-call vectors of programs started without the system ROM (emulator
# only; both engines).
guest_program(bios_calls bios/bios_calls.c bios/bios_jump.S)
# The GD-ROM drive's registers: a program that reads its own disc by PIO and
# by DMA, and one that DMA-reads new code over a routine it ran (emulator
# only; booted from an image).
guest_program(gdrom_read gdrom/gdrom_read.c)
# A system ROM that starts the program placed after it (drive boots).
guest_rom(drive_rom bios/drive_rom.S)
guest_program(gdrom_code gdrom/gdrom_code.c)
# The sound chip: a looping sine tone on channel 0 (emulator only).
guest_program(sound_tone sound/sound_tone.c sound/sound_copy.S)
# Maple bus: a transfer list of every kind of frame (emulator only, both
# engines).
guest_program(maple_frames maple/maple_frames.c)
guest_program(maple_card maple/maple_card.c)
guest_program(maple_poll maple/maple_poll.c)
# Store queues (through QACR and the UTLB), channel-2 DMA into texture memory
# and G2 DMA into sound RAM, against the same pattern copied with plain
# stores under qemu-sh4.
guest_program(dma_paths dma/dma_paths.c dma/dma_vector.S)
# Accesses of code that ran with main RAM first and then met video RAM, sound
# RAM or the store queues: one-block routines and loops whose pointer steps
# out of main RAM (emulator only; both engines).
guest_program(ram_guard sh4mem/ram_guard.c sh4mem/ram_guard.S)
# How long the CPU waits after starting a transfer, timed by the timer unit.
guest_program(bus_wait_timer dma/bus_wait_timer.c)
# The framebuffer display: a 16-bit pattern drawn by the CPU into video RAM
# (emulator only).
guest_program(fb_pattern pvr/fb_pattern.c)
# A 16-bit picture drawn by one loop whose first row takes a path with no
# store (emulator only).
guest_program(fb_rows pvr/fb_rows.c)
# The end-of-render interrupt: STARTRENDER written once, the interrupts
# counted (emulator only; the test feeds the lists).
guest_program(start_render pvr/start_render.S)
# A star field of 3,072 textured translucent strips sent through the store
# queues and rendered every frame: the render benchmark's whole-frame line
# (emulator only).
guest_program(strip_scene pvr/strip_scene.c)
# The sound processor end to end: uploads the ARM7 program arm7_timer_fiq,
# releases it, and after a number of frames reports the FIQs it counted and
# its checksum of a block of sound RAM (emulator only; both engines).
guest_program(arm7_fiq sound/arm7_fiq.c sound/arm7_fiq_image.S sound/sound_copy.S
              EMBED arm7_timer_fiq)
# Hostile streams for the renderer, run by the real program: textured
# headers with ever new texture words and never a render; and a program
# that draws and plays each frame without TA_ALLOC_CTRL, so that its list
# sets never complete.
guest_program(texture_flood pvr/texture_flood.c pvr/ta_send.S)
guest_program(render_sound_no_alloc pvr/render_sound.c pvr/ta_send.S pvr/vblank_wait.S
              sound/sound_copy.S)
# The same for one guest store: a channel-2 DMA of 196,608 headers with a
# texture each, in a loop; and 8 x 8 textures, ever new, through the store
# queues, 8,192 a frame.
guest_program(texture_dma pvr/texture_dma.c)
guest_program(small_texture_flood pvr/small_texture_flood.c pvr/ta_send.S pvr/vblank_wait.S)
# Random tile-accelerator input mixed with random stores into texture
# memory, the texels of the headers just sent among them, over 12 frames
# (emulator only).
guest_program(ta_texture_fuzz pvr/ta_texture_fuzz.c pvr/ta_send.S pvr/vblank_wait.S)
# The guest's CPU reset: a program that counts its starts in flash and asks
# for a reset on its first, and a system ROM whose reset code records the
# registers it finds and jumps back to the program (emulator only; both
# engines, and the real program).
guest_program(cpu_reset shell/cpu_reset.c shell/cpu_reset_request.S)
guest_rom(reset_rom bios/reset_rom.S)
# A render loop: list init, one strip, end of list and STARTRENDER without
# a wait, the vertical blanks counted meanwhile (emulator only).
guest_program(render_loop pvr/render_loop.c pvr/ta_send.S pvr/vblank_wait.S)
