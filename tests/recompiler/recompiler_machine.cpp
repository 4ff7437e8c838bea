// Support of the recompiler's tests: an entry that calls one block the way
// the dispatcher does.
#include "recompiler_machine.h"

// CallBlockWithEax(code): saves the registers generated code may change but
// the C caller keeps (EBP, EBX, EDI, ESI), calls the block with EAX = its
// code address, as the dispatcher does, and restores them.
asm(".text\n"
    ".globl CallBlockWithEax\n"
    "CallBlockWithEax:\n"
    "  pushl %ebp\n"
    "  pushl %ebx\n"
    "  pushl %edi\n"
    "  pushl %esi\n"
    "  movl 20(%esp), %eax\n"
    "  call *%eax\n"
    "  popl %esi\n"
    "  popl %edi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

void CRecompilerMachine::RunBlockAt(uint32_t pc) {
  cpu->pc = pc;
  uint8_t* code = g_recompiler.LookupBlock(pc);
  if (!code) code = g_recompiler.CompileBlock(E_BLOCK_PROFILER);
  CallBlockWithEax(code);
}
