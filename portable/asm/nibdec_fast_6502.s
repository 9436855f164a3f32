; nibdec_fast_6502.s: decodes a nibble stream on a 6502, packed bytes to
; packed bytes, in place or not: nibdec_6502.s's call, results and
; refusals, in more code, which reads the stream inline, checks each
; token once and copies a byte at a time where it can. ca65 (cc65); see
; the size in docs/portable.md; 20 bytes of zero page, 4 of stack.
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
; Call:    nib_src = the stream, nib_dst = where the output goes;
;          jsr nib_decode
; Returns: carry clear, A = 0: nib_src = the byte after the one that holds
;          the end marker, nib_dst = the byte after the last decoded one.
;          carry set, A = the refusal (nibdec_packed.h's numbers, and 9):
;            1  a distance reaches before the start of the output
;            2  the output would run past $FFFF
;            3  the stream runs past $FFFF without an end marker
;            8  in place: the output reached the byte of the next stream
;               nibble, which would be overwritten unread (margin too small)
;            9  a count, a length or a distance over 65,535 nibbles, or a
;               length of 65,536: longer than this decoder counts
;          Nothing past the output is written, and nothing past the byte
;          of the end marker read.
; Uses:    A, X, Y; 20 bytes of ZEROPAGE (nib_src and nib_dst among them,
;          exported for the caller); 4 bytes of stack below the
;          return address.
;
; As nibdec_packed.c does on the same stream, but for these: the stream
; ends with its end marker (it has no length: one cut short, which the C
; decoder reads on with nibbles of 0, decodes the same here where a zero
; byte follows it, and else runs on into what follows); there is no bound
; on the output (the C decoder's dst_cap) but the end of memory and, in
; place, the stream; numbers are 16 bits, where the C decoder's are 32
; bits modulo 2^32, and longer ones are refused (9); where a stream has two
; refusals, the first met is returned.
;
; In place: the stream in the last bytes of a buffer of its decoded size
; plus its margin (nibenc --margin), nib_dst the buffer's start. The output
; trails the read: before each token's copy, the bytes that it starts are
; compared with the byte of the next stream nibble (for a literal run, the
; nibble after its first: the two move on together), and where one is
; that byte, the call is refused (8) without writing any.

        .export nib_decode
        .exportzp nib_src, nib_dst

        .segment "ZEROPAGE"
; reaches takes the stream's pair (X = 0) or the output's (3).
nib_src:  .res 2        ; the stream's next nibble is in this byte
src_half: .res 1        ; 1: that nibble is the byte's low one
nib_dst:  .res 2        ; the byte of the next output nibble
dst_half: .res 1        ; 1: the next output nibble is the low one
from:     .res 2        ; the byte of the next nibble a copy takes
from_half: .res 1
count:    .res 2        ; nibbles to copy
number:   .res 2        ; the number continue_number reads
bytes:    .res 2        ; whole bytes to copy, the low byte's loop first
mask:     .res 1        ; the first group's bits
origin:   .res 2        ; the output's first byte
stack:    .res 1        ; the stack pointer at the call, for a refusal
high:     .res 1        ; scratch: a low nibble moved up, a half, a high byte

        .segment "CODE"

; The stream's next nibble in A, Z set where it is 0; Y = 0, X changed.
.macro get
        ldy #0
        lda (nib_src),y
        ldx src_half
        bne :+
        inc src_half
        lsr
        lsr
        lsr
        lsr
        bpl :+++                ; always
:       sty src_half
        inc nib_src
        bne :+
        inc nib_src+1
        bne :+
        jmp no_end_marker
:       and #$0F
:
.endmacro

; bytes = count / 2, where the loops count it down: the low byte first,
; then the high one's 256s; Y = 0. Z set where there is none, with the
; loops then not to be entered.
.macro halve
        ldy #0
        lda count+1
        lsr
        sta bytes+1
        lda count
        ror
        sta bytes
        beq :+
        inc bytes+1
:       ora bytes+1
.endmacro

; nib_dst (advance_dst), or from and nib_dst (advance), past the bytes
; that a loop left in Y; Y = 0.
.macro advance_dst
        tya
        clc
        adc nib_dst
        sta nib_dst
        bcc :+
        inc nib_dst+1
:       ldy #0
.endmacro

.macro advance
        tya
        clc
        adc from
        sta from
        bcc :+
        inc from+1
:       advance_dst
.endmacro

; The nibble in A to the output byte's low half, which completes it; count
; one less, Z set where it is 0.
.macro put_low
        ora (nib_dst),y
        sta (nib_dst),y
        sty dst_half
        inc nib_dst
        bne :+
        inc nib_dst+1
:       jsr one_less
.endmacro

nib_decode:
        tsx
        stx stack
        lda #0
        sta src_half
        sta dst_half
        lda nib_dst
        sta origin
        lda nib_dst+1
        sta origin+1

next_token:
        get
        beq @end
        cmp #8
        bcc token
        jmp match
@end:   jmp finish
token:
        lsr                     ; a literal run: C, a continuation nibble
        ldx #0
        stx count+1
        bcc @short
        sta number
        stx number+1
        lda #3
        jsr continue_number
        lda number+1
        sta count+1
        lda number
@short: sta count               ; the count, at least 1
        ; In place, the run's first byte started, nib_dst + dst_half, is
        ; the stream's byte of the nibble after the run's first,
        ; nib_src + (src_half | dst_half), nowhere else: both move on
        ; together. nib_src - nib_dst is then 0 or -1.
        lda nib_src
        sec
        sbc nib_dst
        tax
        lda nib_src+1
        sbc nib_dst+1
        beq @same_page
        cmp #$FF
        bne @clear
        inx
        bne @clear
        lda dst_half            ; -1: where the output starts a byte and
        bne @clear              ; the stream takes a low nibble
        lda src_half
        bne margin_too_small
        beq @clear
@same_page:
        txa
        bne @clear
        lda dst_half            ; 0: where both are at a byte's start, or
        bne @second             ; the output's second nibble starts one
        lda src_half
        beq margin_too_small
        bne @clear
@second:
        lda count+1
        bne margin_too_small
        lda count
        cmp #2
        bcs margin_too_small
@clear:
        lda nib_src
        sta from
        lda nib_src+1
        sta from+1
        lda src_half
        sta from_half
        lda count+1             ; the checks, where a pointer may pass $FFFF
        bne @check
        lda nib_src+1
        cmp #$FF
        beq @check
        lda nib_dst+1
        cmp #$FF
        bne @fits
@check: jsr fits_stream
@fits:
        jsr copy
        lda from
        sta nib_src
        lda from+1
        sta nib_src+1
        lda from_half
        sta src_half
        jmp next_token

bad_distance:
        lda #1
        .byte $2C               ; bit abs: skips the next lda
overflow:
        lda #2
        .byte $2C
no_end_marker:
        lda #3
        .byte $2C
margin_too_small:
        lda #8
        .byte $2C
too_long:
        lda #9
        ldx stack
        txs
        sec
        rts

; Refuses where count more nibbles would take the stream (fits_stream:
; 3, then as fits) or the output (fits: 2) past $FFFF.
fits_stream:
        ldx #0
        jsr reaches
        bcs no_end_marker
fits:   ldx #3
        jsr reaches
        bcs overflow
        rts

; C set where the pointer at nib_src,x, its half at src_half,x, moved on
; count nibbles, would pass $FFFF: it + (half + count) / 2 takes 17 bits.
reaches:
        lda src_half,x
        lsr
        lda count
        adc #0
        tay
        lda count+1
        adc #0
        ror                     ; 17 bits halved
        sta high
        tya
        ror
        clc
        adc nib_src,x
        lda high
        adc nib_src+1,x
        rts


match:
        lsr                     ; the length less 1: C, a continuation nibble
        and #3
        ldx #0
        stx count+1
        bcs @long
        adc #1                  ; C clear
        sta count
        bcc @distance_nibble    ; always
@long:  sta number
        stx number+1
        lda #3
        jsr continue_number
        lda number
        clc
        adc #1
        sta count
        lda number+1
        adc #0
        sta count+1
        bcs too_long            ; 65,536
@distance_nibble:
        get                     ; the distance less 1, d
        lsr
        sta number
        lda #0
        sta number+1
        bcc @distance
        lda #7
        jsr continue_number
@distance:
        ; The window's nibble is 2 * nib_dst + dst_half - d - 1: with
        ; t = d + 1 - dst_half, it is in byte nib_dst - (t + 1) / 2 and is
        ; the low one where t is odd. t + 1 takes 17 bits.
        lda dst_half
        eor #1
        sec
        adc number
        tax
        lda number+1
        adc #0
        ror
        sta from+1
        txa
        ror
        sta from
        lda #0
        rol
        eor #1
        sta from_half
        sec
        lda nib_dst
        sbc from
        sta from
        lda nib_dst+1
        sbc from+1
        sta from+1
        bcc @bad                ; before address 0
        cmp origin+1
        bcc @bad
        bne @in_output
        lda from
        cmp origin
        bcs @in_output
@bad:   jmp bad_distance        ; before the output
@in_output:
        ; In place: the bytes that the copy starts, from nib_dst +
        ; dst_half on, (count + 1 - dst_half) / 2 of them, do not hold the
        ; stream's next nibble, which stays where it is. Under 256
        ; nibbles (128 bytes started), none does where the stream's byte
        ; is not in the 256 from nib_dst on.
        lda count+1
        bne @wide
        lda nib_dst+1
        cmp #$FF
        bne @short
        jsr fits
@short: lda nib_src
        cmp nib_dst
        lda nib_src+1
        sbc nib_dst+1
        bne @clear
        beq @exact              ; always
@wide:  jsr fits
@exact: lda dst_half
        eor #1
        lsr                     ; C: borrow dst_half
        lda nib_src
        sbc nib_dst
        tax
        lda nib_src+1
        sbc nib_dst+1
        sta high                ; k = nib_src - nib_dst - dst_half
        lda dst_half
        eor #1
        clc
        adc count
        tay
        lda count+1
        adc #0
        ror
        sta bytes+1
        tya
        ror
        sta bytes               ; started
        cpx bytes
        lda high
        sbc bytes+1
        bcs @clear
        jmp margin_too_small    ; k < started
@clear:
        lda number
        ora number+1
        beq repeat
        jsr copy
        jmp next_token

; From one nibble back: the nibble before the output, over and over.
repeat:
        ldy #0
        lda (from),y
        ldx from_half
        bne :+
        lsr
        lsr
        lsr
        lsr
:       and #$0F
        sta high
        asl
        asl
        asl
        asl
        ora high
        sta from                ; the nibble in both halves
        lda dst_half
        beq @bytes
        lda high
        put_low
        beq @done
@bytes: halve
        beq @last
        lda from
@fill:  sta (nib_dst),y
        iny
        bne :+
        inc nib_dst+1
:       dec bytes
        bne @fill
        dec bytes+1
        bne @fill
@last:  advance_dst
        lda count
        lsr
        bcc @done
        lda from
        and #$F0
        sta (nib_dst),y
        inc dst_half
@done:  jmp next_token

finish:                         ; A = 0: the end marker
        ldy src_half            ; the end marker was a high nibble: the
        beq @src                ; stream takes its byte too
        inc nib_src
        bne @src
        inc nib_src+1
@src:   ldy dst_half            ; an odd last nibble: its byte is the last
        beq @dst
        inc nib_dst
        bne @dst
        inc nib_dst+1
@dst:   clc
        rts

; count nibbles (at least 1) from (from, from_half) to (nib_dst,
; dst_half): a nibble up to an output byte's start, then count / 2 bytes,
; each taken whole where from is at a byte's start too and made of two
; halves where it is not, and a last nibble where count is odd. A copy
; from 3 or more nibbles back reads only what it has written.
copy:
        lda count+1
        bne @long
        lda from_half
        cmp dst_half
        bne @long
        ; Under 256 nibbles at the same half: Y indexes both. They move on
        ; (dst_half + count) / 2 bytes, to the half (dst_half + count) & 1.
        lda dst_half
        clc
        adc count
        ror
        sta bytes
        lda #0
        rol
        tax                     ; X: that half
        ldy #0
        lda dst_half
        beq @full
        lda (from),y            ; the output byte's low half
        and #$0F
        ora (nib_dst),y
        sta (nib_dst),y
        iny
@full:  cpy bytes
        bcs @tail
@byte:  lda (from),y
        sta (nib_dst),y
        iny
        cpy bytes
        bcc @byte
@tail:  txa
        beq @moved
        lda (from),y            ; the last nibble, a high one
        and #$F0
        sta (nib_dst),y
@moved: stx dst_half
        stx from_half
        ldy bytes
        advance
        rts
@long:  ldy #0
        lda dst_half
        beq @even
        lda (from),y            ; the output byte's low half
        ldx from_half
        bne @low
        lsr
        lsr
        lsr
        lsr
        inc from_half
        bpl @put                ; always
@low:   and #$0F
        sty from_half
        inc from
        bne @put
        inc from+1
@put:   put_low
        bne @even
        rts
@even:  lda from_half
        bne halves
        halve
        beq @last
@whole: lda (from),y
        sta (nib_dst),y
        iny
        bne :+
        inc from+1
        inc nib_dst+1
:       dec bytes
        bne @whole
        dec bytes+1
        bne @whole
        advance
@last:  lda count
        lsr
        bcc @done
        lda (from),y            ; Y = 0: the last nibble, a high one
        and #$F0
        sta (nib_dst),y
        inc dst_half
        inc from_half
@done:  rts

halves:                         ; a byte's low half, the next one's high
        lda (from),y
        asl
        asl
        asl
        asl
        sta high
        inc from
        bne :+
        inc from+1
:       halve
        beq @tail
@next:  lda (from),y
        tax
        lsr
        lsr
        lsr
        lsr
        ora high
        sta (nib_dst),y
        txa
        asl
        asl
        asl
        asl
        sta high
        iny
        bne :+
        inc from+1
        inc nib_dst+1
:       dec bytes
        bne @next
        dec bytes+1
        bne @next
        advance
@tail:  lda count               ; from is a byte ahead of its nibble
        lsr
        bcc @back
        lda high                ; the last nibble, from's low one
        sta (nib_dst),y
        inc dst_half
        dec from_half
        rts
@back:  lda from
        bne :+
        dec from+1
:       dec from
        rts

; count - 1 in count, Z set where it is 0.
one_less:
        lda count
        bne :+
        dec count+1
:       dec count
        lda count
        ora count+1
        rts

; The number whose first group is in number, its bits' mask in A (3 or
; 7), where its code goes on: each continuation nibble makes it
; 8n + mask + 1 + bits. Refused (9) above 65,535.
continue_number:
        sta mask
        lda number              ; the first continuation in 8 bits: at most
        asl                     ; 8 * 7 + 8 + 7, a distance's
        asl
        asl
        bcc @read               ; always
@more:  ldx number+1
        cpx #$20
        bcs @long               ; 8n takes 17 bits
        asl
        rol number+1
        asl
        rol number+1
        asl
        rol number+1
@read:  sta number
        get
        tax
        lsr
        sec
        adc mask                ; bits + 2^w: no carry
        adc number
        sta number
        bcc @flag
        inc number+1
        beq @long
@flag:  tay
        txa
        lsr
        tya
        bcs @more
        rts
@long:  jmp too_long
