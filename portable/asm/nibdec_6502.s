; nibdec_6502.s: decodes a nibble stream on a 6502, packed bytes to packed
; bytes, in place or not. ca65 (cc65); see the size in docs/portable.md; 18
; bytes of zero page, 5 of stack. Licence: MIT, as the rest of nibdec
; (LICENSE).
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
; Uses:    A, X, Y; 18 bytes of ZEROPAGE (nib_src and nib_dst among them,
;          exported for the caller); 5 bytes of stack below the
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
; trails the read: before each output byte is started, its address is
; compared with that of the byte of the next stream nibble, and where they
; meet, the call is refused (8) without writing it.

        .export nib_decode
        .exportzp nib_src, nib_dst

        .segment "ZEROPAGE"
; get reads the nibble at (nib_src,x) with its phase at (src_half,x): X = 0
; for the stream, 2 for the window that a back-reference copies.
nib_src:  .res 2        ; the stream's next nibble is in this byte
window:   .res 2        ; the next nibble a back-reference copies
src_half: .res 1        ; 1: that nibble is the byte's low one
dst_half: .res 1        ; 1: the next output nibble is the low one
win_half: .res 1
token:    .res 1
nib_dst:  .res 2        ; the byte of the next output nibble
number:   .res 2        ; the number read_number reads
count:    .res 2        ; nibbles still to copy, negated
origin:   .res 2        ; the output's first byte
mask:     .res 1        ; the first group's bits
stack:    .res 1        ; the stack pointer at the call, for a refusal

        .segment "CODE"

nib_decode:
        tsx
        stx stack
        ldy #0
        sty src_half
        sty dst_half
        lda nib_dst
        sta origin
        lda nib_dst+1
        sta origin+1

next_token:
        ldx #0
        jsr get
        beq finish
        sta token
        ldy #3
        jsr read_number
        lda number              ; count = -(number + 1)
        eor #$FF
        sta count
        lda number+1
        eor #$FF
        sta count+1
        lda token
        cmp #8
        bcs match
        inc count               ; a literal run: count = -number, at least 1
        bne literal
        inc count+1
literal:
        ldx #0
        beq copy

match:
        lda count               ; the length is number + 1: 65,536 is refused
        ora count+1
        beq too_long
        ldx #0
        jsr get
        ldy #7
        jsr read_number         ; the distance less 1, d
        ; The window's nibble is 2 * nib_dst + dst_half - d - 1: with
        ; t = d + 1 - dst_half, it is in byte nib_dst - (t + 1) / 2 and is
        ; the low one where t is odd. t + 1 takes 17 bits.
        lda dst_half
        eor #1
        sec
        adc number
        tay
        lda number+1
        adc #0
        ror
        sta number+1
        tya
        ror
        sta number
        lda #0
        rol
        eor #1
        sta win_half
        sec
        lda nib_dst
        sbc number
        sta window
        lda nib_dst+1
        sbc number+1
        sta window+1
        bcc bad_distance        ; before address 0
        cmp origin+1
        bcc bad_distance
        bne in_output
        lda window
        cmp origin
        bcc bad_distance        ; before the output
in_output:
        ldx #2

copy:                           ; -count nibbles from the stream or the window
        jsr get
        jsr put
        inc count
        bne copy
        inc count+1
        bne copy
        jmp next_token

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

; The nibble at (nib_src,x) in A, Z set where it is 0; X kept.
get:
        lda (nib_src,x)
        ldy src_half,x
        bne @low
        inc src_half,x
        lsr
        lsr
        lsr
        lsr
        rts
@low:   dec src_half,x
        inc nib_src,x
        bne @same
        inc nib_src+1,x
        beq no_end_marker       ; only the stream can run past $FFFF
@same:  and #$0F
        rts

; Writes the nibble in A (0-15) to the output; X kept. A byte is started
; only where the stream holds no nibble still to be read.
put:
        ldy dst_half
        bne @low
        ldy nib_dst
        cpy nib_src
        bne @start
        ldy nib_dst+1
        cpy nib_src+1
        beq margin_too_small
@start: asl
        asl
        asl
        asl
        ldy #0
        sta (nib_dst),y
        inc dst_half
        rts
@low:   ldy #0
        ora (nib_dst),y
        sta (nib_dst),y
        sty dst_half
        inc nib_dst
        bne @same
        inc nib_dst+1
        beq overflow
@same:  rts

; The number whose first nibble is in A, its first group's bits being Y
; (3 or 7) above bit 0, in `number`; refused (9) above 65,535.
read_number:
        sty mask
        ldy #0
        sty number+1
        lsr                     ; C: a continuation nibble follows
        and mask
        sta number
        bcs @more
        rts
@more:  ldx #0
        jsr get
        lsr
        php                     ; its own continuation bit
        sec
        adc mask                ; its bits + 2^w, with no carry
        ldy #3
@times8:
        asl number
        rol number+1
        bcs too_long
        dey
        bne @times8
        adc number
        sta number
        bcc @added
        inc number+1
        beq too_long
@added: plp
        bcs @more
        rts
