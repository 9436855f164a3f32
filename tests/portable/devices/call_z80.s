; The Z80's side of device_test.c for a decoder in assembly, under sz80:
; asm_decode calls nib_decode on asm_src and asm_dst, leaves them at the
; ends that it returns and returns its status in A (sdcc's calling
; convention for a char), keeping sdcc's frame pointer IX.
        .module call_z80
        .globl _asm_decode, _asm_src, _asm_dst, nib_decode
        .area _CODE

_asm_decode:
        push ix
        ld hl,(_asm_src)
        ld de,(_asm_dst)
        call nib_decode
        ld (_asm_src),hl
        ld (_asm_dst),de
        pop ix
        ret
