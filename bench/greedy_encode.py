#!/usr/bin/env python3
"""A greedy encoder of the stream format, for the benchmarks.

    bench/greedy_encode.py IN OUT [IN OUT ...]

Writes for each IN the stream a plain greedy encoder makes of it: at each
position the longest back-reference (any distance back to the first nibble,
the smallest distance among the longest), and where the longest is shorter
than MIN_MATCH, the nibble joins a literal run. It makes many more tokens than nibenc, which
looks for the smallest stream: streams from other encoders look like this.
Prints each stream's size in bytes and its number of tokens.
"""
import sys

# Shorter matches go into literal runs: a back-reference takes at least two
# nibbles, so one of one or two nibbles saves nothing.
MIN_MATCH = 3

# The longest matches are found among the earlier positions that start with
# the same KEY nibbles; a match shorter than KEY is the latest earlier
# occurrence of the longest prefix of the input that occurred before.
KEY = 8


def split(data):
    return bytes(n for b in data for n in (b >> 4, b & 0x0F))


def common_length(s, a, b, limit):
    """How many nibbles s[a:] and s[b:] have in common, at most limit."""
    length = 0
    step = 64
    while length < limit:
        n = min(step, limit - length)
        if s[a + length : a + length + n] == s[b + length : b + length + n]:
            length += n
        elif step > 1:
            step //= 8
        else:
            break
    return length


def longest_match(s, i, chains, latest):
    """(length, distance) of the longest match at i, the nearest among equals;
    length 0 when no earlier nibble matches."""
    left = len(s) - i
    if left >= KEY:
        chain = chains.get(s[i : i + KEY])
        if chain:
            best_length, best_j = 0, 0
            for j in reversed(chain):
                # Only a match that goes on past the best one so far can replace it.
                if s[j + best_length] != s[i + best_length]:
                    continue
                length = KEY + common_length(s, i + KEY, j + KEY, left - KEY)
                if length > best_length:
                    best_length, best_j = length, j
                    if length == left:
                        break
            return best_length, i - best_j
    for k in range(min(KEY - 1, left), 0, -1):
        j = latest[k].get(s[i : i + k])
        if j is not None:
            return k, i - j
    return 0, 0


def append_count(out, width, base, value, tag):
    """The count code of value: a first group of width bits, then 3-bit
    continuation groups, each class k starting at its own base."""
    k, first, size = 0, base, 1 << width
    while value >= first + size:
        first += size
        size *= 8
        k += 1
    bits = value - first
    out.append(tag | ((bits >> (3 * k)) << 1) | (1 if k > 0 else 0))
    for g in range(k - 1, -1, -1):
        out.append((((bits >> (3 * g)) & 7) << 1) | (1 if g > 0 else 0))


def encode(data):
    """The greedy stream of data, and its number of tokens."""
    s = split(data)
    chains = {}
    latest = [None] + [{} for _ in range(KEY - 1)]
    out = bytearray()
    tokens = 0
    literals_from = 0

    def remember(j):
        for k in range(1, KEY):
            latest[k][s[j : j + k]] = j
        if j + KEY <= len(s):
            chains.setdefault(s[j : j + KEY], []).append(j)

    def flush_literals(end):
        nonlocal tokens
        if end > literals_from:
            append_count(out, 2, 0, end - literals_from, 0)
            out.extend(s[literals_from:end])
            tokens += 1

    i = 0
    while i < len(s):
        length, distance = longest_match(s, i, chains, latest)
        if length < MIN_MATCH:
            remember(i)
            i += 1
            continue
        flush_literals(i)
        append_count(out, 2, 1, length, 8)
        append_count(out, 3, 1, distance, 0)
        tokens += 1
        for j in range(i, i + length):
            remember(j)
        i += length
        literals_from = i
    flush_literals(i)
    out.append(0)
    if len(out) % 2:
        out.append(0)
    return bytes((out[j] << 4) | out[j + 1] for j in range(0, len(out), 2)), tokens


def main(args):
    if not args or len(args) % 2:
        print(__doc__.strip().splitlines()[2].strip())
        return 1
    for source, target in zip(args[0::2], args[1::2]):
        with open(source, "rb") as f:
            stream, tokens = encode(f.read())
        with open(target, "wb") as f:
            f.write(stream)
        print(f"{source}: {len(stream)} bytes, {tokens} tokens")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
