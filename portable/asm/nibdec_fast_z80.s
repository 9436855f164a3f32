; nibdec_fast_z80.s: decodes a nibble stream on a Z80, packed bytes to
; packed bytes, in place or not: nibdec_z80.s's call, results and
; refusals, in more code, which reads the stream inline, checks each
; token once and copies with ldir where the source and the output are both
; at a byte's start. sdasz80 (sdcc); see the size in
; docs/portable.md. Licence: MIT, as the rest of nibdec (LICENSE).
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
;            2  the output would run past 0xFFFF
;            8  in place: the output reached the byte of the next stream
;               nibble, which would be overwritten unread (margin too small)
;            9  a count, a length or a distance over 65,535 nibbles, or a
;               length of 65,536: longer than this decoder counts
;          Nothing past the output is written, and nothing past the byte
;          of the end marker read.
; Uses:    AF, BC, DE, HL, IX, BC', DE', HL'; 16 bytes of stack; no other
;          memory. IY, AF' and the interrupt state are left alone.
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
; trails the read: before each token's copy, the bytes that it starts are
; compared with the byte of the next stream nibble (for a literal run, the
; nibble after its first: the two move on together), and where one is
; that byte, the call is refused (8) without writing any.
;
; Registers while decoding: HL the byte of the next stream nibble, B 1
; where it is the byte's low one (get toggles it with djnz), DE the byte
; of the next output nibble, C 1 where it is the low one; for a copy, HL
; and B the source's, the window's for a back-reference; BC' the nibbles
; to copy, HL' a number being read, DE' scratch; IX the stack pointer at
; the call, the output's first byte below it. A back-reference's window
; and its half wait in HL' and D' through its checks, which are tested
; inline and called only where they may refuse; HL and B, the stream's,
; wait on the stack through its copy.

        .module nibdec_fast_z80
        .globl nib_decode
        .area _CODE

; The nibble at HL, B in A, Z set where it is 0 and carry clear; moves on.
        .macro get ?high, ?done
        ld a,(hl)
        djnz high
        inc hl                  ; a low one: B = 0, the next one high
        and #0x0f
        jp done                 ; 2 clocks less than jr
high:   ld b,#1
        rrca
        rrca
        rrca
        rrca
        and #0x0f
done:
        .endm
;
; BC = BC' / 2, the bytes of a copy, Z set where there are none; E' = -1
; where a nibble follows them, else 0.
        .macro bytes
        exx
        srl b
        rr c
        sbc a,a
        ld e,a
        push bc
        exx
        pop bc
        ld a,b
        or c
        .endm
;
; A low output nibble written: C = 0 (the next one high), BC' one nibble
; fewer to copy, Z set where none is left.
        .macro nibble_done
        ld c,#0
        exx
        dec bc
        ld a,b
        or c
        exx
        .endm
;
; DE' = (BC' + A) / 2, the sum taking 17 bits. In the second set.
        .macro half_sum
        add a,c
        ld e,a
        ld a,b
        adc a,#0
        rra
        ld d,a
        rr e
        .endm

nib_decode:
        ld ix,#0
        add ix,sp
        push de                 ; -2(ix): the output's first byte
        ld bc,#0
next_token:
        get
        jp z,finish
        cp #8
        jp nc,match
        srl a                   ; a literal run; carry: a continuation
        exx
        ld b,#0
        ld c,a                  ; BC': the count, at least 1
        jr nc,1$
        ld l,a
        ld h,b
        exx
        call more4
        exx
        ld b,h
        ld c,l
1$:     exx
        ; In place, the run's first byte started, DE + C, is the stream's
        ; byte of the nibble after the run's first, HL + (B | C), nowhere
        ; else. HL - DE is then 0 or -1.
        ld a,l
        sub e
        ld a,h
        sbc a,d
        jr z,lit_same_page
        inc a
        jr nz,lit_clear
        ld a,l
        sub e
        inc a
        jr nz,lit_clear
        ld a,c                  ; -1: where the output starts a byte and
        or a                    ; the stream takes a low nibble
        jr nz,lit_clear
        or b
        jp nz,margin_too_small
        jr lit_clear
lit_same_page:
        ld a,l
        sub e
        jr nz,lit_clear
        ld a,c                  ; 0: where both are at a byte's start, or
        or a                    ; the output's second nibble starts one
        jr nz,lit_second
        or b
        jp z,margin_too_small
        jr lit_clear
lit_second:
        exx
        ld a,b
        or a                    ; carry clear
        jr nz,1$
        ld a,c
        cp #2
1$:     exx
        jp nc,margin_too_small
lit_clear:                      ; fits' test inline
        exx
        ld a,b
        exx
        or a
        jr nz,lit_fits
        ld a,d
        inc a
        jr z,lit_fits
lit_copy:
        call copy
        jp next_token
lit_fits:
        call fits_exactly
        jr lit_copy

match:
        and #7
        srl a                   ; the length less 1; carry: a continuation
        exx
        ld l,a
        ld h,#0
        exx
        call c,more4
        exx
        inc hl                  ; the length: 65,536 is refused
        ld a,h
        or l
        jp z,too_long
        ld b,h
        ld c,l                  ; BC': the length
        exx
        get                     ; the distance less 1, d, in HL'
        srl a                   ; Z: a first group of 0
        jr z,distance_zero
        exx
        ld l,a
        ld h,#0
        exx
        call c,more8
match_window:
        ; The window's nibble is 2 * DE + C - d - 1: with t = d + 1 - C,
        ; it is in byte DE - (t + 1) / 2 = DE - 1 - (d - C) / 2 (d is at
        ; least 1 here) and is the low one where t is odd.
        ld a,c
        push de
        exx
        rra
        jr nc,1$
        dec hl                  ; d - C
1$:     srl h
        rr l
        sbc a,a
        inc a                   ; 1 where t is odd: a low nibble
        pop de
        ex de,hl
        scf
        sbc hl,de
        jp c,bad_distance       ; before address 0
        ld d,a
        ld a,h                  ; the high bytes decide but where equal
        cp -1(ix)
        jr nz,2$
        ld a,l
        cp -2(ix)
2$:     jp c,bad_distance       ; before the output
        ; checks' test inline, the window kept in HL', its half in D':
        ; under 256 nibbles, with the stream's byte not in the 256 bytes
        ; from DE on and DE not on the last page, nothing can refuse.
        ld a,b
        exx
        or a
        jr nz,match_checks
        ld a,l
        sub e
        ld a,h
        sbc a,d
        jr z,match_checks
        ld a,d
        inc a
        jr z,match_checks
match_copy:
        push bc                 ; the stream's half kept
        exx
        ld a,d
        push hl
        exx
        ex (sp),hl              ; the window; the stream kept
        ld b,a                  ; the window's half
        call copy
        pop hl
        ld a,c
        pop bc
        ld c,a
        jp next_token

match_checks:
        exx
        push hl
        push de
        exx
        call checks
        exx
        pop de
        pop hl
        exx
        jp match_copy

distance_zero:                  ; d = 0 unless a continuation follows
        jp nc,repeat
        exx
        ld l,a
        ld h,a
        exx
        call more8
        jp match_window

; From one nibble back: the nibble before the output, over and over.
repeat:
        push hl                 ; the stream and its half kept
        push bc
        ld h,d
        ld l,e
        ld a,c
        or a
        jr nz,1$
        ld a,e                  ; the low half of the byte before: none
        cp -2(ix)               ; at the output's start
        jr nz,2$
        ld a,d
        cp -1(ix)
        jp z,bad_distance
2$:     dec hl
        ld a,(hl)
        jr 3$
1$:     ld a,(hl)               ; the high half of the output's byte
        rrca
        rrca
        rrca
        rrca
3$:     and #0x0f
        pop bc
        pop hl
        push hl
        push bc
        push af
        call checks
        pop af
        ld l,a                  ; L the nibble
        ld a,c
        or a
        jr z,4$
        ld a,(de)
        or l
        ld (de),a
        inc de
        nibble_done
        jr z,7$
4$:     ld a,l
        rlca
        rlca
        rlca
        rlca
        ld h,a                  ; H the nibble as a high one
        or l
        ld l,a                  ; L in both halves
        bytes
        jr z,6$
        ld a,l
        ld (de),a
        inc de
        dec bc
        ld a,b
        or c
        jr z,6$
        push hl
        ld h,d
        ld l,e
        dec hl
        ldir                    ; each byte from the one before
        pop hl
6$:     exx
        ld a,e
        exx
        or a
        jr z,7$
        ld a,h
        ld (de),a
        ld c,#1
7$:     ld a,c
        pop bc
        ld c,a
        pop hl
        jp next_token

finish:                         ; the end marker
        ld a,b                  ; a high nibble: the stream takes its byte
        or a
        jr z,1$
        inc hl
1$:     ld a,c                  ; an odd last nibble: its byte is the last
        or a
        jr z,2$
        inc de
2$:     xor a
        ld sp,ix
        ret

bad_distance:
        ld a,#1
        .db 0x01                ; ld bc,#nn: skips the next ld a
overflow:
        ld a,#2
        .db 0x01
margin_too_small:
        ld a,#8
        .db 0x01
too_long:
        ld a,#9
        ld sp,ix
        scf
        ret

; The number whose first group is in HL', where a continuation nibble
; follows: each makes it 8n + 2^w + bits (2^w in E'). Refused (9) above
; 65,535. Called and returns in the main set.
more4:  exx
        ld e,#4
        jr first
more8:  exx
        ld e,#8
first:  ld a,l                  ; the first continuation in 8 bits: at most
        add a,a                 ; 8 * 7 + 8 + 7, a distance's
        add a,a
        add a,a
        ld l,a
        jr read
more:   ld a,h
        cp #0x20
        jp nc,too_long          ; 8n takes 17 bits
        add hl,hl
        add hl,hl
        add hl,hl
read:   exx
        get
        exx
        ld d,a
        srl a
        add a,e
        add a,l
        ld l,a
        jr nc,1$
        inc h
        jp z,too_long
1$:     ld a,d
        rra                     ; carry: another continuation
        jr c,more
        exx
        ret

; A back-reference's checks, room and fits: room cannot refuse a copy of
; under 256 nibbles whose stream byte, HL, is not in the 256 bytes from DE
; on.
checks: exx
        ld a,b
        exx
        or a
        jr nz,1$
        ld a,l
        sub e
        ld a,h
        sbc a,d
        jr nz,last_page
1$:     call room

; Refused (2) where BC' more nibbles at DE, C would take the output past
; 0xFFFF: DE + (C + BC') / 2 takes 17 bits. Under 256 nibbles, only from
; the last page.
fits:   exx
        ld a,b
        exx
        or a
        jr nz,fits_exactly
last_page:
        ld a,d
        inc a
        ret nz
fits_exactly:
        ld a,c
        push de
        exx
        pop hl
        half_sum
        add hl,de
        exx
        jp c,overflow
        ret

; Refused (8) where a copy of BC' nibbles at DE, C starts the byte at HL,
; the stream's: HL - DE - C < (BC' + 1 - C) / 2, the bytes it starts.
room:   ld a,c
        push hl
        push de
        exx
        pop de
        pop hl
        or a
        sbc hl,de
        ld e,a
        ld d,#0
        or a
        sbc hl,de
        xor #1
        half_sum
        or a
        sbc hl,de
        exx
        jp c,margin_too_small
        ret

; BC' nibbles (at least 1) from HL, B to DE, C: a nibble up to an output
; byte's start, then BC' / 2 bytes, each taken whole (ldir) where the
; source is at a byte's start too and made of two halves (rrd) where it is
; not, and a last nibble where BC' is odd. A copy from 3 or more nibbles
; back reads only what it has written.
copy:   bit 0,c
        jr z,copy_even
        get
        ex de,hl
        or (hl)
        ld (hl),a
        inc hl
        ex de,hl
        nibble_done
        ret z
copy_even:
        inc b
        dec b
        jr nz,copy_halves
        bytes
        jr z,1$
        ldir                    ; BC = 0 either way: both at a byte's start
1$:     exx
        ld a,e
        exx
        or a
        ret z
        ld a,(hl)               ; the last nibble, a high one
        and #0xf0
        ld (de),a
        inc b                   ; BC = 0x0101
        inc c
        ret
copy_halves:                    ; a source byte's low half, the next one's high
        exx
        srl b
        rr c
        sbc a,a
        ld e,a                  ; E': -1 where a nibble follows the bytes
        ld a,c
        or a
        jr z,2$
        inc b                   ; B': the passes, C' the first one's bytes
2$:     ld a,b
        or a
        ld a,c
        exx
        ld c,(hl)               ; C: the half to come, in its low bits
        inc hl
        jr z,4$                 ; no bytes
        ld b,a
        ex de,hl
3$:     ld a,(de)
        ld (hl),a
        ld a,c
        rrd                     ; (HL): C's half, then the byte's high one
        ld c,a
        inc de
        inc hl
        djnz 3$
        exx
        dec b
        exx
        jr nz,3$
        ex de,hl
4$:     exx
        ld a,e
        exx
        or a
        jr z,5$
        ld a,c                  ; the last nibble, C's
        rlca
        rlca
        rlca
        rlca
        and #0xf0
        ld (de),a
        ld bc,#0x0001
        ret
5$:     dec hl                  ; the source's byte of the half to come
        ld bc,#0x0100
        ret
