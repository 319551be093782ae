# SystemRTS: the runtime system of linked programs, for 32-bit big-endian
# PowerPC Linux (system calls through "sc").
#
# Entry points used by the generated startup routine:
#   SystemRTS$SaveRegs     %r11 = upper end of the caller's frame; saves
#                          %r15..%r31 in the 68 bytes just below it.
#   SystemRTS$RestoreRegs  the counterpart: reloads %r15..%r31 from there.
#   SystemRTS$Startup      records its caller's frame (%r1, the return
#                          address, %r13, %r14) and returns.
#   SystemRTS$Terminate    ends the run from anywhere: resumes just after
#                          the call of SystemRTS$Startup with the recorded
#                          %r1, %r13 and %r14. Called a second time (a
#                          termination body halting), it leaves at once
#                          through SystemRTS$ExitPgm.
#   SystemRTS$ExitPgm      ends the process through the exit system call
#                          with the return code (0, or 20 after a halt).
#
# Entry points for module bodies:
#   SystemRTS$PutLine      %r3 = address of a zero-terminated text; writes
#                          the text and a line feed to standard output.
#                          Preserves %r13..%r31; %r0, %r3..%r12, cr0, ctr and
#                          xer are not preserved.
#   SystemRTS$Halt         sets the return code to 20 and ends the run
#                          through SystemRTS$Terminate; prints nothing.
#   SystemRTS$HALTX        the same as SystemRTS$Halt.
#
# Module bodies (M$_init, M$_term) are called with "bl" and return with
# "blr"; they keep %r1 and %r13..%r31 as they found them (%r13 holds the
# startup routine's data, %r14 its frame). The runtime itself has neither
# body and imports nothing.

    .section Mod2Key,"aw",@nobits
    .globl SystemRTS$058B4E504E50
SystemRTS$058B4E504E50:

    .section .data
    .align 2
.Lframe:                # %r1, return address, %r13, %r14 of the startup routine
    .long 0, 0, 0, 0
.LreturnCode:
    .long 0
.Lterminated:           # 1 once SystemRTS$Terminate has run
    .long 0

    .section .rodata
.LlineFeed:
    .byte 10

    .section .text
    .align 2

    .globl SystemRTS$SaveRegs
    .type SystemRTS$SaveRegs,@function
SystemRTS$SaveRegs:
    stmw %r15,-68(%r11)
    blr

    .globl SystemRTS$RestoreRegs
    .type SystemRTS$RestoreRegs,@function
SystemRTS$RestoreRegs:
    lmw %r15,-68(%r11)
    blr

    .globl SystemRTS$Startup
    .type SystemRTS$Startup,@function
SystemRTS$Startup:
    lis %r11,.Lframe@ha
    addi %r11,%r11,.Lframe@l
    stw %r1,0(%r11)
    mflr %r0
    stw %r0,4(%r11)
    stw %r13,8(%r11)
    stw %r14,12(%r11)
    blr

    .globl SystemRTS$Terminate
    .type SystemRTS$Terminate,@function
SystemRTS$Terminate:
    lis %r11,.Lterminated@ha
    lwz %r0,.Lterminated@l(%r11)
    cmpwi cr0,%r0,0
    bne cr0,SystemRTS$ExitPgm
    li %r0,1
    stw %r0,.Lterminated@l(%r11)
    lis %r11,.Lframe@ha
    addi %r11,%r11,.Lframe@l
    lwz %r1,0(%r11)
    lwz %r0,4(%r11)
    mtlr %r0
    lwz %r13,8(%r11)
    lwz %r14,12(%r11)
    blr

    .globl SystemRTS$ExitPgm
    .type SystemRTS$ExitPgm,@function
SystemRTS$ExitPgm:
    lis %r11,.LreturnCode@ha
    lwz %r3,.LreturnCode@l(%r11)
    li %r0,1                 # exit
    sc
    b SystemRTS$ExitPgm

    .globl SystemRTS$Halt
    .type SystemRTS$Halt,@function
    .globl SystemRTS$HALTX
    .type SystemRTS$HALTX,@function
SystemRTS$Halt:
SystemRTS$HALTX:
    lis %r11,.LreturnCode@ha
    li %r0,20
    stw %r0,.LreturnCode@l(%r11)
    b SystemRTS$Terminate

    .globl SystemRTS$PutLine
    .type SystemRTS$PutLine,@function
SystemRTS$PutLine:
    mflr %r0
    stwu %r1,-16(%r1)
    stw %r0,20(%r1)
    stw %r30,8(%r1)
    stw %r31,12(%r1)
    mr %r31,%r3              # %r31: start of the text
    mr %r30,%r3              # %r30: runs to its terminating zero
.Lscan:
    lbz %r0,0(%r30)
    cmpwi cr0,%r0,0
    beq cr0,.Lscanned
    addi %r30,%r30,1
    b .Lscan
.Lscanned:
    subf %r30,%r31,%r30      # %r30: the text's length
    bl .LWriteAll
    lis %r31,.LlineFeed@ha
    addi %r31,%r31,.LlineFeed@l
    li %r30,1
    bl .LWriteAll
    lwz %r30,8(%r1)
    lwz %r31,12(%r1)
    lwz %r0,20(%r1)
    addi %r1,%r1,16
    mtlr %r0
    blr

# Writes %r30 bytes from %r31 to standard output, again after a partial
# write or an interrupted call; gives up on any other failure. Uses up
# %r30 and %r31.
.LWriteAll:
    cmpwi cr0,%r30,0
    blelr cr0
    li %r0,4                 # write
    li %r3,1                 # standard output
    mr %r4,%r31
    mr %r5,%r30
    sc
    bns cr0,.LWritten
    cmpwi cr0,%r3,4          # EINTR
    beq cr0,.LWriteAll
    blr
.LWritten:
    cmpwi cr0,%r3,0          # nothing written: give up rather than spin
    beqlr cr0
    add %r31,%r31,%r3
    subf %r30,%r3,%r30
    b .LWriteAll
