; The 6502's side of device_test.c for a decoder in assembly, under
; sim65: asm_decode calls nib_decode on asm_src and asm_dst, leaves them at
; the ends that it returns and returns its status.
        .export _asm_decode
        .import _asm_src, _asm_dst
        .import nib_decode
        .importzp nib_src, nib_dst

_asm_decode:
        lda _asm_src
        sta nib_src
        lda _asm_src+1
        sta nib_src+1
        lda _asm_dst
        sta nib_dst
        lda _asm_dst+1
        sta nib_dst+1
        jsr nib_decode
        pha
        lda nib_src
        sta _asm_src
        lda nib_src+1
        sta _asm_src+1
        lda nib_dst
        sta _asm_dst
        lda nib_dst+1
        sta _asm_dst+1
        pla
        ldx #0
        rts
