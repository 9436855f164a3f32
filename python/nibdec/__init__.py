"""Decoder and optimal encoder for the nibble stream format of nibdec and
nibenc.

    decode(data, return_used=False, *, strict=False) -> bytes, or (bytes, used)
    info(data) -> StreamInfo(decoded_size, stream_size, trailing_size, end)
    encode(data) -> bytes

A refused stream raises Error, a ValueError; memory running out raises
MemoryError. Every call lets other threads run while it works. The calls
are those of the extension nibdec._nibdec, over libnibdec."""

from ._nibdec import Error, StreamInfo, decode, encode, info
from ._nibdec import __version__ as __version__

__all__ = ["Error", "StreamInfo", "decode", "encode", "info"]
