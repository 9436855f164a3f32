# The types of the extension nibdec._nibdec, which the package nibdec
# offers as its own.
import sys
from typing import Final, Literal, final, overload

from _typeshed import ReadableBuffer, structseq

__version__: Final[str]

class Error(ValueError):
    """A stream refused, or an input too large to encode."""

@final
class StreamInfo(structseq[int | str], tuple[int, int, int, str]):
    """What nibdec.info tells of a stream."""

    if sys.version_info >= (3, 10):
        __match_args__: Final = ("decoded_size", "stream_size", "trailing_size", "end")

    @property
    def decoded_size(self) -> int: ...
    @property
    def stream_size(self) -> int: ...
    @property
    def trailing_size(self) -> int: ...
    @property
    def end(self) -> Literal["end_marker", "end_of_data", "inside_token"]: ...

@overload
def decode(data: ReadableBuffer, return_used: Literal[False] = False, *, strict: bool = False) -> bytes: ...
@overload
def decode(data: ReadableBuffer, return_used: Literal[True], *, strict: bool = False) -> tuple[bytes, int]: ...
@overload
def decode(data: ReadableBuffer, return_used: bool, *, strict: bool = False) -> bytes | tuple[bytes, int]: ...
def info(data: ReadableBuffer) -> StreamInfo: ...
def encode(data: ReadableBuffer) -> bytes: ...
