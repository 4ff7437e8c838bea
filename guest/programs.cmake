# Every guest program: guest_program(<name> <sources relative to guest/>).
guest_program(demo demo/demo.c)
