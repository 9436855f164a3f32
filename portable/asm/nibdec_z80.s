; nibdec_z80.s: decodes a nibble stream on a Z80, packed bytes to packed
; bytes, in place or not. sdasz80 (sdcc); see the size in docs/portable.md.
; Licence: MIT, as the rest of nibdec (LICENSE).
;
; A stream is a sequence of nibbles, two to a byte, high nibble first.
; Each token starts with a token nibble: 0 ends the stream, 1-7 (0ccx) is
; a literal run (a literal count, then that many nibbles copied as they
; are), 8-15 (1ccx) a back-reference (a match length, then the distance
; nibble and a match distance: that many nibbles copied from that far back
; in the output). A number's first nibble holds its first group of bits
; above bit 0 (bits 2-1 of the token nibble for a count or a length, bits
; 3-1 of the distance nibble for a distance); bit 0 set means a
; continuation nibble follows, whose bits 3-1 make n = 8n + 2^w + bits, w
; the first group's width, and whose bit 0 goes on the same way. A length
; is that number plus 1, a distance that number plus 1. The decoded
; nibbles are packed two to a byte, high nibble first; an odd last nibble
; gets a low nibble of 0.
;
; Call:    HL = the stream, DE = where the output goes; call nib_decode
; Returns: carry clear, A = 0: HL = the byte after the one that holds the
;          end marker, DE = the byte after the last decoded one.
;          carry set, A = the refusal (nibdec_packed.h's numbers, and 9):
;            1  a distance reaches before the start of the output
;            2  the output would run past 0xFFFF, or end with its byte
;               0xFFFF (DE would be 0x10000)
;            8  in place: the output reached the byte of the next stream
;               nibble, which would be overwritten unread (margin too small)
;            9  a count, a length or a distance over 65,535 nibbles, or a
;               length of 65,536: longer than this decoder counts
;          Nothing past the output is written, and nothing past the byte
;          of the end marker read.
; Uses:    AF, BC, DE, HL, BC', DE', HL'; 8 bytes of stack; no other
;          memory. IX, IY, AF' and the interrupt state are left alone.
;
; As nibdec_packed.c does on the same stream, but for these: the stream
; ends with its end marker (it has no length: one cut short, which the C
; decoder reads on with nibbles of 0, decodes the same here where a zero
; byte follows it, and else runs on into what follows, past 0xFFFF too);
; there is no bound on the output (the C decoder's dst_cap) but the end of
; memory and, in place, the stream; numbers are 16 bits, where the C
; decoder's are 32 bits modulo 2^32, and longer ones are refused (9);
; where a stream has two refusals, the first met is returned.
;
; In place: the stream in the last bytes of a buffer of its decoded size
; plus its margin (nibenc --margin), DE the buffer's start. The output
; trails the read: before each output byte is started, its address is
; compared with that of the byte of the next stream nibble, and where they
; meet, the call is refused (8) without writing it.
;
; Registers while decoding: DE the byte of the next stream nibble, B 1
; where it is the byte's high one and 0 where it is the low one (get
; toggles it with djnz), HL the byte of the next output nibble, C 1 where
; it is the high one; DE' and B' the same for the window that a
; back-reference copies, HL' the number read and the nibbles still to
; copy, C' the base that a continuation nibble adds (2^w); the output's
; first byte on the stack, below the rest.

        .module nibdec_z80
        .globl nib_decode
        .area _CODE

nib_decode:
        push de                 ; the output's first byte, under all else
        ex de,hl
        ld bc,#0x0101
next_token:
        call get
        jr z,finish
        exx
        ld c,#4
        cp #8
        push af                 ; no carry: a back-reference
        and #7
        call number             ; the count, or the length less 1
        pop af
        jr nc,match
literal:                        ; HL' nibbles, at least 1
        call get
        call put
        exx
        dec hl
        ld a,h
        or l
        exx
        jr nz,literal
        jr next_token

match:
        exx
        ld a,h                  ; the length less 1: 65,535 is refused
        and l
        inc a
        jr z,too_long
        push hl
        ld c,#8
        exx
        call get
        exx
        call number             ; the distance less 1, d, in HL'
        ; The window's nibble is 2 * HL + 1 - C - d - 1: with t = d + C,
        ; it is in byte HL - (t + 1) / 2 and is the high one where t is
        ; even. t + 1 takes 17 bits.
        ld a,c
        push hl
        exx
        ld e,a                  ; D' = 0, from number
        scf
        adc hl,de
        rr h
        rr l
        ld b,d
        rl b                    ; B' = 1 where t + 1 is odd: a high nibble
        ex de,hl                ; carry clear, from B' = 0
        pop hl
        sbc hl,de
        pop de                  ; the length less 1
        jr c,bad_distance       ; before address 0
        ex de,hl                ; DE' the window
        ex (sp),hl              ; HL' the output's first byte
        scf
        sbc hl,de
        jr nc,bad_distance      ; before the output
        add hl,de
        inc hl
        ex (sp),hl
window:                         ; HL' + 1 nibbles
        call get
        exx
        call put
        exx
        ld a,h
        or l
        dec hl
        jr nz,window
        exx
        jr next_token

finish:                         ; A = 0: the end marker
        dec b                   ; a high nibble: the stream takes its byte
        jr z,1$
        inc de
1$:     dec c                   ; an odd last nibble: its byte is the last
        call nz,next_dst_byte
        ex de,hl
        pop bc                  ; the output's first byte
        xor a
        ret

; A refusal: the stack taken back to the output's first byte, from a call
; to number (4 bytes above it, 6 with its continuation bit), to put (2),
; or from the token's own level (0).
too_long_6:
        pop bc
too_long_4:
        pop bc
        pop bc
too_long:
        ld a,#9
        .db 0x01                ; ld bc,#nn: skips the next ld a
bad_distance:
        ld a,#1
refuse:
        pop bc                  ; the output's first byte
        scf
        ret
overflow:
        ld a,#2
        .db 0x01
margin_too_small:
        ld a,#8
        pop bc                  ; put's return
        jr refuse

; The nibble at DE, B, in A, Z set where it is 0 and carry clear; moves
; on. In either register set.
get:
        ld a,(de)
        djnz 1$
        rrca
        rrca
        rrca
        rrca
        jr 2$
1$:     inc de
        ld b,#1
2$:     and #0x0f
        ret

; Writes the nibble in A (0-15) at HL, C. A byte is started only where
; the stream, at DE, holds no nibble still to be read.
put:
        dec c
        jr nz,1$
        sbc hl,de               ; carry clear, from get
        add hl,de               ; Z kept from the sbc
        jr z,margin_too_small
        ld (hl),a
        xor a
        rld                     ; the nibble high, and a low one of 0
        ret
1$:     ld c,#1
        or (hl)
        ld (hl),a
next_dst_byte:
        inc hl
        ld a,h
        or l
        ret nz
        jr overflow

; The number whose first nibble is in A, carry clear, a continuation
; adding C' (2^w), in HL', with D' = 0; refused (9) above 65,535. Called
; in the alternate set, returns in the main one.
number:
        rra                     ; carry: a continuation nibble follows
        ld l,a
        ld h,#0
        ld d,h
1$:     exx
        ret nc
        call get
        exx
        ld b,#3                 ; B' is free until the window is set
3$:     add hl,hl
        jr c,too_long_4
        djnz 3$
        rra                     ; its bits, and its own continuation bit
        push af
        add a,c
        ld e,a                  ; DE' is free until the window is set
        add hl,de
        jr c,too_long_6
        pop af
        jr 1$
