; nibdec_6502.s: decodes a nibble stream on a 6502, packed bytes to packed
; bytes, in place or not. ca65 (cc65); see the size in docs/portable.md; 17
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
;            2  the output would run past $FFFF, or end with its byte
;               $FFFF (nib_dst would be $10000)
;            3  the stream runs past $FFFF without an end marker, or its
;               end marker is in byte $FFFF (nib_src would be $10000)
;            8  in place: the output reached the byte of the next stream
;               nibble, which would be overwritten unread (margin too small)
;            9  a count, a length or a distance over 65,535 nibbles, or a
;               length of 65,536: longer than this decoder counts
;          Nothing past the output is written, and nothing past the byte
;          of the end marker read.
; Uses:    A, X, Y; 17 bytes of ZEROPAGE (nib_src and nib_dst among them,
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
; get reads the nibble at (nib_src,x) with its phase at (src_high,x): X = 0
; for the stream, 2 for the window that a back-reference copies.
nib_src:  .res 2        ; the stream's next nibble is in this byte
window:   .res 2        ; the next nibble a back-reference copies
src_high: .res 1        ; 1: that nibble is the byte's high one, 0: low
dst_low:  .res 1        ; 1: the next output nibble is a low one
win_high: .res 1
nib_dst:  .res 2        ; the byte of the next output nibble
number:   .res 2        ; the number read_number reads
count:    .res 2        ; nibbles still to copy, less 1 for a back-reference
origin:   .res 2        ; the output's first byte
base:     .res 1        ; what a continuation nibble adds, 2^w
stack:    .res 1        ; the stack pointer at the call, for a refusal

        .segment "CODE"

nib_decode:
        tsx
        stx stack
        ldy #1
        sty src_high
        dey
        sty dst_low
        lda nib_dst
        sta origin
        lda nib_dst+1
        sta origin+1

next_token:
        ldx #0
        jsr get
        beq finish
        cmp #8                  ; C: a back-reference
        php
        and #7
        ldy #4
        jsr read_number
        lda number
        sta count
        lda number+1
        sta count+1
        plp
        bcc copy_count          ; a literal run: count nibbles, at least 1
        and number              ; a length of 65,536 is refused
        cmp #$FF
        beq too_long
        jsr get
        ldy #8
        jsr read_number         ; the distance less 1, d
        ; The window's nibble is 2 * nib_dst + dst_low - d - 1: in byte
        ; nib_dst - (d + 2 - dst_low) / 2, which is d / 2 and 1 more unless
        ; d is even and the output at a low nibble; a high nibble where
        ; d - dst_low is odd.
        lsr number+1
        ror number
        lda #0
        rol
        eor dst_low
        sta win_high
        and dst_low
        lsr                     ; C clear: one more
        lda nib_dst
        sbc number
        sta window
        lda nib_dst+1
        sbc number+1
        sta window+1
        bcc bad_distance        ; before address 0
        lda window
        cmp origin
        lda window+1
        sbc origin+1
        bcc bad_distance        ; before the output
        ldx #2                  ; count + 1 nibbles from the window

copy:                           ; from the stream (X = 0) or the window (2)
        jsr get
        jsr put
copy_count:                     ; count more
        lda count
        bne @low
        lda count+1
        beq next_token
        dec count+1
@low:   dec count
        jmp copy

finish:                         ; X = 0
        ldy src_high            ; the end marker was a high nibble: the
        bne @src                ; stream takes its byte too
        jsr next_src_byte
@src:   ldy dst_low             ; an odd last nibble: its byte is the last
        beq @dst
        jsr next_dst_byte
@dst:   txa
        clc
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
        lsr src_high,x
        bcc @low
        lsr
        lsr
        lsr
        lsr
        rts
@low:   inc src_high,x
next_src_byte:
        inc nib_src,x
        bne @same
        inc nib_src+1,x
        beq no_end_marker       ; only the stream can run past $FFFF
@same:  and #$0F
        rts

; Writes the nibble in A (0-15) to the output; X kept, and Y = 0, which
; read_number leaves. A byte is started only where the stream holds no
; nibble still to be read.
put:
        lsr dst_low
        bcc high_nibble
        ora (nib_dst),y
        sta (nib_dst),y
next_dst_byte:
        inc nib_dst
        bne @same
        inc nib_dst+1
        beq overflow
@same:  rts
high_nibble:
        inc dst_low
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
        rts

; The number whose first nibble is in A (bit 3 clear), a continuation
; adding Y (2^w), in `number`; refused (9) above 65,535. X = 0; returns
; Y = 0.
read_number:
        sty base
        ldy #0
        sty number+1
        lsr                     ; C: a continuation nibble follows
        sta number
        bcc @done
@more:  jsr get
        lsr
        php                     ; its own continuation bit
        ldy #3
@times8:
        asl number
        rol number+1
        bcs too_long
        dey
        bne @times8
        adc base                ; its bits + 2^w, with no carry
        adc number
        sta number
        bcc @added
        inc number+1
        beq too_long
@added: plp
        bcs @more
@done:  rts
