#include "listing/stream_walk.h"

#include <algorithm>

#include "codec/count_code.h"
#include "codec/count_reader.h"
#include "codec/nibble_buffer.h"
#include "codec/read_limit.h"

namespace listing {
namespace {

class walker {
public:
    walker(std::span<const std::uint8_t> bytes, std::int64_t size)
    {
        // What a read of READ_LIMIT bytes and one more brings, as
        // codec::read_in_buf has it.
        const auto read = static_cast<std::size_t>(std::min<std::int64_t>(size, codec::READ_LIMIT));
        read_.bytes = static_cast<std::int32_t>(read);
        read_.goes_on = size > static_cast<std::int64_t>(read);
        read_.next_byte = read_.goes_on ? bytes[read] : std::uint8_t{0};
        w_.size = size;
        w_.read_nibbles = 2 * static_cast<std::int64_t>(read);
        w_.nibbles.resize(2 * read + codec::IN_OVERREAD);
        for (std::size_t i = 0; i < read; ++i) {
            w_.nibbles[2 * i] = bytes[i] >> 4;
            w_.nibbles[2 * i + 1] = bytes[i] & 0xF;
        }
        w_.bytes = bytes;
        w_.pad = -1;
        // Every token but an end marker takes two nibbles at least: the
        // room asked for at once is taken only as the tokens fill it.
        w_.tokens.reserve(read + 1);
    }

    stream_walk walk() &&
    {
        std::int64_t p = 0;
        while (p < w_.read_nibbles && !w_.has_end_marker) {
            p = next_token(p);
        }
        // Where the decoder leaves its read position: at the end marker, or
        // where the last token ended, which past the read counts alike
        // however far past it is.
        const auto end =
            static_cast<std::int32_t>(w_.has_end_marker ? w_.tokens.back().start : std::min(p, w_.read_nibbles + 1));
        w_.stream_bytes = codec::stream_bytes(end, read_);
        if (!w_.has_end_marker) {
            end_without_marker(p, end);
        }
        if (w_.has_end_marker) {
            const token& marker = w_.tokens.back();
            if (marker.start % 2 == 0) {
                w_.pad = pad_nibble(marker.start + 1);
            }
            if (w_.trailing_bytes() > 0) {
                say(finding_kind::trailing_bytes);
            }
        }
        return std::move(w_);
    }

private:
    stream_walk w_{};
    codec::input_read read_{};
    bool refused_ = false;

    std::ptrdiff_t last_token() const { return static_cast<std::ptrdiff_t>(w_.tokens.size()) - 1; }

    void say(finding_kind kind)
    {
        if (is_refusal(kind)) {
            if (refused_) {
                return;  // nibdec stops at the first
            }
            refused_ = true;
        }
        w_.findings.push_back({kind, last_token()});
    }

    // One token from its token nibble at p; returns where the next starts.
    std::int64_t next_token(std::int64_t p)
    {
        const std::uint8_t t = w_.nibbles[static_cast<std::size_t>(p)];
        token k{};
        k.start = p;
        k.out = w_.decoded;
        auto q = static_cast<std::int32_t>(p);
        if (t == 0) {
            k.kind = token_kind::end_marker;
            k.distance_start = k.code_end = k.end = p + 1;
            w_.has_end_marker = true;
        } else if ((t & 8) != 0) {
            k.kind = token_kind::back_reference;
            k.count = codec::read_count(w_.nibbles.data(), q, codec::match_length_code);
            k.distance_start = ++q;
            k.distance = codec::read_count(w_.nibbles.data(), q, codec::match_distance_code);
            k.code_end = k.end = ++q;
        } else {
            k.kind = token_kind::literal_run;
            k.count = codec::read_count(w_.nibbles.data(), q, codec::literal_count_code);
            k.distance_start = k.code_end = ++q;
            k.end = k.code_end + std::max(k.count, 0);
        }
        w_.tokens.push_back(k);
        decode(k);
        return k.end;
    }

    // What decoding the token does to the output position, and whether
    // the decoder would refuse it, in the decoder's order: a length of 0 or
    // below copies nothing whatever the distance, and the distance is
    // checked before the room.
    void decode(const token& k)
    {
        if (k.kind == token_kind::end_marker || k.count <= 0) {
            return;
        }
        if (k.kind == token_kind::back_reference && (k.distance < 1 || k.distance > w_.decoded)) {
            say(finding_kind::distance_out_of_range);
        } else if (w_.decoded + k.count > codec::NIBBLE_CAPACITY) {
            say(finding_kind::output_overflow);
        }
        w_.decoded += k.count;
    }

    // The stream has reached or passed the end of the read at p without an
    // end marker. Where IN goes on past the read, the stream is refused
    // unless its last token ends exactly at the limit and the next nibble,
    // the high one of the byte after the limit, is an end marker.
    void end_without_marker(std::int64_t p, std::int32_t end)
    {
        w_.missing = p - w_.read_nibbles;
        if (!codec::ends_within_the_read(end, read_)) {
            say(finding_kind::no_end_marker_in_read);
        } else if (read_.goes_on) {
            w_.tokens.push_back({token_kind::end_marker, p, p + 1, p + 1, p + 1, 0, 0, w_.decoded});
            w_.has_end_marker = true;
        } else {
            if (w_.missing > 0) {
                say(finding_kind::cut_off);
            }
            say(finding_kind::no_end_marker);
        }
    }

    // The nibble at `n`, which may lie one past the read (the low nibble of
    // the byte after the limit).
    int pad_nibble(std::int64_t n) const
    {
        const auto byte = w_.bytes[static_cast<std::size_t>(n / 2)];
        return n % 2 == 0 ? byte >> 4 : byte & 0xF;
    }
};

}  // namespace

bool is_refusal(finding_kind kind)
{
    switch (kind) {
    case finding_kind::distance_out_of_range:
    case finding_kind::output_overflow:
    case finding_kind::no_end_marker_in_read:
        return true;
    case finding_kind::cut_off:
    case finding_kind::no_end_marker:
    case finding_kind::trailing_bytes:
        break;
    }
    return false;
}

stream_walk walk_stream(std::span<const std::uint8_t> bytes, std::int64_t size)
{
    return walker(bytes, size).walk();
}

stream_walk walk_stream(std::span<const std::uint8_t> bytes)
{
    return walk_stream(bytes, static_cast<std::int64_t>(bytes.size()));
}

bool has_long_code(const token& t)
{
    const std::int64_t most = PLAIN_CONTINUATIONS;
    return t.distance_start - t.start - 1 > most ||
           (t.kind == token_kind::back_reference && t.code_end - t.distance_start - 1 > most);
}

std::int64_t missing_nibbles(const stream_walk& walk, const token& t)
{
    // An end marker is never missing: one just past the read is the nibble
    // that nibdec reads past the limit.
    if (t.kind == token_kind::end_marker) {
        return 0;
    }
    return std::clamp<std::int64_t>(t.end - walk.read_nibbles, 0, t.end - t.start);
}

}  // namespace listing
