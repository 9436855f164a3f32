; nibdec_fast_z80.s: decodes a nibble stream on a Z80, packed bytes to
; packed bytes, in place or not: nibdec_z80.s's call, results and
; refusals, in more code, which copies with ldir where the source and the
; output are both at a byte's start. sdasz80 (sdcc); see the size in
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
; trails the read: before each output byte is started, its address is
; compared with that of the byte of the next stream nibble, and where they
; meet, the call is refused (8) without writing it.
;
; Registers while decoding: HL the byte of the next stream nibble, B 1
; where it is the byte's high one and 0 where it is the low one (get
; toggles it with djnz), DE the byte of the next output nibble, C 1 where
; it is the low one; HL' and B' the same for the window that a
; back-reference copies, DE' the nibbles still to copy, C' the base that a
; continuation nibble adds (2^w), then 1 where a copy ends with a nibble
; after its bytes; IX the stack pointer at the call, the output's first
; byte below it, then the bytes of a copy.

        .module nibdec_fast_z80
        .globl nib_decode
        .area _CODE

nib_decode:
        ld ix,#0
        add ix,sp
        push de                 ; -2(ix): the output's first byte
        push de                 ; -4(ix): the bytes that ldir copies
        ld bc,#0x0100
next_token:
        call get
        jp z,finish
        cp #8
        jp nc,match
        call number4            ; a literal run: the count, at least 1
        exx
        ex de,hl
        exx
literal:                        ; DE' nibbles, at least 1
        bit 0,c
        jr z,literal_bytes
        call get                ; up to an output byte's start
        call put
        exx
        dec de
        ld a,d
        or e
        exx
        jr z,next_token
literal_bytes:
        djnz literal_halves     ; the stream at a byte's low half
        inc b
        exx
        ld a,e
        and #1
        ld c,a                  ; C': a nibble after the bytes
        srl d
        rr e
        ld a,d
        or e
        jr z,literal_last
        push de
        exx
        pop bc                  ; the bytes
        or a
        sbc hl,de
        add hl,de               ; Z kept from the sbc
        jp z,margin_too_small   ; the stream's byte: as the output and the
        push hl                 ; stream move on together, the only one
        ld h,d
        ld l,e
        add hl,bc
        pop hl
        jp c,overflow
        ldir
        ld bc,#0x0100           ; both at a byte's start again
        exx
literal_last:
        ld a,c
        exx
        or a
        jr z,next_token
        call get
        call put
        jr next_token
literal_halves:                 ; each byte a stream byte's low half and the
        ld b,#0                 ; next one's high half
        exx
        ld a,e
        and #1
        ld c,a                  ; C': a nibble after the bytes
        srl d
        rr e
        ld a,d
        or e
        jr z,literal_last
        push de
        exx
        pop bc                  ; the bytes
        inc hl                  ; the stream's next byte, once the first
        or a                    ; half is read
        sbc hl,de
        add hl,de
        dec hl
        jp z,margin_too_small
        push hl
        ld h,d
        ld l,e
        add hl,bc
        pop hl
        jp c,overflow
        ex de,hl
1$:     ld a,(de)               ; the byte takes the low half (rld), then
        ld (hl),a               ; the next byte's high one
        inc de
        ld a,(de)
        rrca
        rrca
        rrca
        rrca
        rld
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,1$
        ex de,hl                ; B = 0, C = 0: as they were
        exx
        jr literal_last
literal_nibbles:
        call get
        call put
        exx
        dec de
        ld a,d
        or e
        exx
        jr nz,literal_nibbles
        jp next_token

match:
        and #7
        call number4
        exx
        inc hl                  ; the length: 65,536 is refused
        ld a,h
        or l
        jp z,too_long
        push hl
        exx
        call get
        call number8            ; the distance less 1, d, in HL'
        ; The window's nibble is 2 * DE + C - d - 1: with t = d + 1 - C,
        ; it is in byte DE - (t + 1) / 2 and is the low one where t is
        ; odd. t + 1 takes 17 bits.
        ld a,c
        exx
        xor #1
        scf
        adc a,l
        ld l,a
        ld a,h
        adc a,#0
        rra
        ld h,a
        rr l
        ld b,#0
        rl b                    ; B' = 1 where t + 1 is odd: a high nibble
        ex de,hl
        exx
        push de
        exx
        pop hl
        or a
        sbc hl,de
        jp c,bad_distance       ; before address 0
        ld a,l
        sub -2(ix)
        ld a,h
        sbc a,-1(ix)
        jp c,bad_distance       ; before the output
        pop de                  ; DE' nibbles, at least 1
        exx
        bit 0,c
        exx
        jr z,window_bytes
        call get                ; up to an output byte's start
        exx
        call put
        exx
        dec de
        ld a,d
        or e
        jr z,window_done
window_bytes:
        djnz window_halves      ; the window at a byte's low half
        inc b
        ld a,e
        and #1
        ld c,a                  ; C': a nibble after the bytes
        srl d
        rr e
        ld a,d
        or e
        jr z,window_last
        call room
        exx
        push hl
        push bc
        exx
        push hl
        push de
        exx
        pop bc
        pop hl
        ldir                    ; the window may overlap the output
        push hl
        exx
        pop hl                  ; the window moved on
        exx
        pop bc
        pop hl
        exx
window_last:
        ld a,c
        or a
        jr z,window_done
        call get
        exx
        call put
        exx
window_done:
        exx
        jp next_token
window_halves:                  ; each byte a window byte's low half and the
        exx                     ; next one's high half, but from a nibble
        push de                 ; back (the window in the byte before the
        exx                     ; output's), where that is not written yet
        pop bc
        inc hl
        or a
        sbc hl,bc
        add hl,bc
        dec hl
        ld b,#0
        jr z,window_nibbles
        ld a,e
        and #1
        ld c,a                  ; C': a nibble after the bytes
        srl d
        rr e
        ld a,d
        or e
        jr z,window_last
        call room
        exx
        push hl
        push bc
        exx
        push hl
        push de
        exx
        pop bc
        pop hl
        ex de,hl
1$:     ld a,(de)
        ld (hl),a
        inc de
        ld a,(de)
        rrca
        rrca
        rrca
        rrca
        rld
        inc hl
        dec bc
        ld a,b
        or c
        jr nz,1$
        ex de,hl
        push hl
        exx
        pop hl                  ; the window moved on
        exx
        pop bc
        pop hl
        exx
        jr window_last
window_nibbles:
        call get
        exx
        call put
        exx
        dec de
        ld a,d
        or e
        jr nz,window_nibbles
        exx
        jp next_token

finish:                         ; A = 0: the end marker
        dec b                   ; a high nibble: the stream takes its byte
        jr z,1$
        inc hl
1$:     bit 0,c                 ; an odd last nibble: its byte is the last
        jr z,2$
        inc de
2$:     ld sp,ix
        ret                     ; carry clear from the and in get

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

; The nibble at HL, B, in A, Z set where it is 0 and carry clear; moves
; on. In either register set.
get:
        ld a,(hl)
        djnz 1$
        rrca
        rrca
        rrca
        rrca
        and #0x0f
        ret
1$:     inc hl
        ld b,#1
        and #0x0f
        ret

; Writes the nibble in A (0-15) at DE, C. A byte is started only where
; the stream, at HL, holds no nibble still to be read.
put:
        bit 0,c
        jr nz,1$
        inc c
        or a
        sbc hl,de
        add hl,de               ; Z kept from the sbc
        jr z,margin_too_small
        add a,a
        add a,a
        add a,a
        add a,a
        ld (de),a
        ret
1$:     dec c
        ex de,hl
        or (hl)
        ld (hl),a
        inc hl
        ex de,hl
        ld a,d
        or e
        ret nz
        jr overflow

; The number whose first nibble is in A (bit 3 clear), in HL'; refused
; (9) above 65,535. Called and returns in the main set.
number4:
        exx
        ld c,#4
        jr number
number8:
        exx
        ld c,#8
number:
        ld h,#0
        ld l,a
        srl l                   ; carry: a continuation nibble follows
1$:     exx
        ret nc
        call get
        exx
        add hl,hl
        jr c,too_long
        add hl,hl
        jr c,too_long
        add hl,hl
        jr c,too_long
        rra                     ; its bits, and its own continuation bit
        push af
        add a,c
        add a,l
        ld l,a
        jr nc,2$
        inc h
        jr z,too_long
2$:     pop af
        jr 1$

; A copy of DE' bytes into the output from the window (called and returns
; in the second set): refused where one of them would start where the
; stream is, stream - output < bytes, or where they run past 0xFFFF. The
; bytes are left at -4(ix).
room:
        ld -4(ix),e
        ld -3(ix),d
        exx
        push hl
        or a
        sbc hl,de
        ld a,l
        sub -4(ix)
        ld a,h
        sbc a,-3(ix)
        jp c,margin_too_small
        ld a,e
        add a,-4(ix)
        ld a,d
        adc a,-3(ix)
        jp c,overflow
        pop hl
        exx
        ret
