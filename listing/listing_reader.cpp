/*
 * Turns the text listing of a nibble stream back into the stream's bytes. assemble hands the text
 * line by line to one assembler, which splits a line into words, checks its key=value fields and
 * appends the token's nibbles; once the tokens are over these are packed two to a byte, and the
 * bytes of data lines follow them. A small state machine keeps that order: tokens, then an end
 * marker or a token cut short, then data alone. The first fault anywhere is thrown as a bad_line,
 * and assemble returns it with its line number in place of the bytes.
 */
#include "listing/listing_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "codec/count_code.h"
#include "codec/count_reader.h"
#include "encoder/count_writer.h"
#include "listing/stream_walk.h"

namespace listing {
namespace {

// The token kind's bit 3 in a token nibble, as append_count takes it.
constexpr std::uint8_t LITERAL_RUN = 0;
constexpr std::uint8_t BACK_REFERENCE = 8;

// Carries the text of a fault from wherever it is found up to assemble, which alone catches it and
// adds the line number, unknown at the throw.
struct bad_line {
    std::string fault;
};

// Never returns, and callers lean on that: they check, call this, and go on to dereference or
// index what the check covers.
[[noreturn]] void fault(std::string text)
{
    throw bad_line{std::move(text)};
}

std::string quoted(std::string_view text)
{
    std::string q(1, '\'');
    q.append(text);
    q.push_back('\'');
    return q;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A position column: digits, or digits, a point and digits.
bool is_position(std::string_view word)
{
    // Both parts around a point must be non-empty, as all_of holds for an empty range: "12.1" is a
    // position, but "12." and ".1" are not. In "1.2.3" the second part is "2.3", whose point is no
    // digit.
    const std::size_t point = word.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), is_digit);
    };
    return point == std::string_view::npos ? digits(word)
                                           : digits(word.substr(0, point)) && digits(word.substr(point + 1));
}

// The value 0 to 15 of a hex digit of either case, or -1 for any other character, which callers
// must test before narrowing it to a nibble.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The nibbles of the hex digits `hex`, which a fault names as `what` says:
// "key" for the field key=hex, "data" for a data word.
std::vector<std::uint8_t> hex_nibbles(std::string_view what, std::string_view hex)
{
    std::vector<std::uint8_t> nibbles;
    // One nibble comes out for each character, so the result has the length of `hex`, and an empty
    // `hex` gives an empty vector without a fault.
    nibbles.reserve(hex.size());
    for (const char c : hex) {
        const int nibble = hex_digit(c);
        if (nibble < 0) {
            // The message shows at most 40 characters of the digits, as a data word may be very
            // long.
            const std::string shown = std::string(hex.substr(0, 40)) + (hex.size() > 40 ? "..." : "");
            fault((what == "data" ? "data word " + quoted(shown) : std::string(what) + "=" + shown) + " holds " +
                  quoted(std::string_view(&c, 1)) + ", which is not a hex digit");
        }
        nibbles.push_back(static_cast<std::uint8_t>(nibble));
    }
    return nibbles;
}

// The words of a line, blanks between them, into `words`.
void split_words(std::string_view line, std::vector<std::string_view>& words)
{
    // The vector is cleared, not replaced, so one allocation serves line after line. The words are
    // views into `line` and last only as long as its text.
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        // Blanks at the end of the line leave an empty stretch here, which is not a word.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
}

// The key=value fields of a token line, each key at most once, from those
// the kind has.
class fields {
public:
    // Splits the words into keys and values and checks the keys; the values are checked when they
    // are asked for. The values stay views into the line, so the object must not outlive it.
    fields(std::span<const std::string_view> words, std::string_view kind, std::initializer_list<std::string_view> keys)
    {
        for (const std::string_view word : words) {
            // The first '=' divides the word, so a later one belongs to the value: "code=a=b" has
            // the value "a=b", left for the reader of that field to refuse.
            const std::size_t equals = word.find('=');
            if (equals == std::string_view::npos) {
                fault(quoted(word) + " is not a field: fields are key=value");
            }
            const std::string_view key = word.substr(0, equals);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                std::string known;
                for (const std::string_view k : keys) {
                    known += (known.empty() ? "" : ", ") + std::string(k);
                }
                fault(std::string(kind) + " has no field " + quoted(key) + " (its fields: " + known + ")");
            }
            // Looks among the fields stored so far. Refusing a repeat also bounds the store below:
            // with at most four keys per kind, values_ cannot be overrun.
            if (text(key)) {
                fault(std::string(key) + "= is given twice");
            }
            values_[count_++] = {key, word.substr(equals + 1)};
        }
    }

    // The value as written, which may be empty as in "nibbles="; nullopt means that the key was
    // not given at all.
    std::optional<std::string_view> text(std::string_view key) const
    {
        for (std::size_t i = 0; i < count_; ++i) {
            if (values_[i].first == key) {
                return values_[i].second;
            }
        }
        return std::nullopt;
    }

    std::optional<std::int64_t> number(std::string_view key) const
    {
        const auto value = text(key);
        if (!value) {
            return std::nullopt;
        }
        std::int64_t n = 0;
        const char* end = value->data() + value->size();
        const auto result = std::from_chars(value->data(), end, n);
        // from_chars stops at the first character it can't use, so the end pointer has to be
        // compared too: "12x" would otherwise pass as 12. A number beyond 64 bits sets the error
        // code; a minus sign is accepted, and the range is left to the callers.
        if (value->empty() || result.ec != std::errc{} || result.ptr != end) {
            fault(std::string(key) + "=" + std::string(*value) + " is not a whole number");
        }
        return n;
    }

    std::int64_t required_number(std::string_view key, std::string_view kind) const
    {
        const auto n = number(key);
        if (!n) {
            fault(std::string(kind) + " needs its " + std::string(key) + "=");
        }
        return *n;
    }

private:
    // Each key at most once, so no more than the kind has.
    std::array<std::pair<std::string_view, std::string_view>, 4> values_{};
    std::size_t count_ = 0;
};

// The nibbles of one count code as given in a code= field: every nibble
// but the last has its continuation flag (bit 0) set, and the number is
// what the decoder reads from them.
std::int32_t read_code(const std::vector<std::uint8_t>& code, codec::count_code kind_code, std::string_view what)
{
    if (code.empty()) {
        fault("the code of the " + std::string(what) + " is empty");
    }
    // For example, 34 passes, as 3 has bit 0 set and 4 has it clear; 24 is refused at nibble 1 of
    // 2, since the decoder would stop there and take the 4 for something else.
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        if ((code[i] & 1) == 0) {
            fault("the code of the " + std::string(what) + " ends at its nibble " + std::to_string(i + 1) + " of " +
                  std::to_string(code.size()) + ": only its last nibble has bit 0 clear");
        }
    }
    if ((code.back() & 1) != 0) {
        fault("the code of the " + std::string(what) + " does not end: its last nibble has bit 0 set");
    }
    // read_count gets a bare pointer and no length, so the checks of emptiness and flags have to
    // come before this call.
    std::int32_t p = 0;
    return codec::read_count(code.data(), p, kind_code);
}

// The code of a number given without one: the one it has among the codes
// that do not wrap around (PLAIN_CONTINUATIONS).
std::vector<std::uint8_t> plain_code(std::int64_t value, codec::count_code kind_code, std::uint8_t tag,
                                     std::string_view key)
{
    // Zero has no plain code even where the kind's base is 0. The range check also makes the cast
    // to 32 bits below lossless.
    const std::int64_t smallest = std::max<std::int64_t>(kind_code.base, 1);
    const std::int64_t largest = codec::class_last(kind_code, PLAIN_CONTINUATIONS);
    if (value < smallest || value > largest) {
        fault(std::string(key) + "=" + std::to_string(value) + " has no code of its own: without a code= it must be " +
              std::to_string(smallest) + " to " + std::to_string(largest));
    }
    std::vector<std::uint8_t> code;
    encoder::append_count(code, kind_code, static_cast<std::uint32_t>(value), tag);
    return code;
}

// Where both a number and a code are given, they must agree. The comparison is in 64 bits, so a
// given number too large for the decoder's type can't match by truncation.
void require_number(std::int64_t given, std::int32_t read, std::string_view key)
{
    if (given != read) {
        fault("code= reads as " + std::string(key) + " " + std::to_string(read) + ", not " + std::to_string(given) +
              " (without code= the " + std::string(key) + " is written in its own code)");
    }
}

// Holds the stream between lines: tokens gather in nibbles_, and close_stream moves them into
// bytes_. Call line for the lines in order, then finish once, which moves the bytes out.
class assembler {
public:
    void line(std::string_view text)
    {
        // The '\r' of a CRLF line end is no blank to split_words and would stick to the last word.
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        text = text.substr(0, text.find(';'));
        split_words(text, words_);
        const std::vector<std::string_view>& words = words_;
        // Blank lines, comments and the report lines of a listing are passed over in every state,
        // even after the end marker.
        if (words.empty() || words[0].starts_with('#') || words[0] == "warning:" || words[0] == "refused:" ||
            words[0] == "summary:") {
            return;
        }
        // At most two position columns are skipped, and their values are not compared with where
        // the token really lands. A third number would be taken for the token kind and refused.
        std::size_t i = 0;
        while (i < 2 && i < words.size() && is_position(words[i])) {
            ++i;
        }
        if (i == words.size()) {
            fault("no token kind after the position");
        }
        const std::string_view kind = words[i];
        const std::span<const std::string_view> rest(words.data() + i + 1, words.size() - i - 1);
        // Data is taken before the state is checked, as it may follow anything, including tokens
        // with no end marker.
        if (kind == "data") {
            data(rest);
            return;
        }
        if (state_ != state::tokens) {
            fault(std::string(state_ == state::after_end       ? "a token after the end marker"
                              : state_ == state::after_missing ? "a token after one with missing nibbles"
                                                               : "a token after the data") +
                  ": what follows goes in data lines, at the end");
        }
        if (kind == "literal") {
            literal_run(fields(rest, "a literal run", {"count", "code", "nibbles", "missing"}));
        } else if (kind == "match") {
            back_reference(fields(rest, "a match", {"length", "distance", "code", "missing"}));
        } else if (kind == "end") {
            end_marker(fields(rest, "an end marker", {"pad"}));
        } else {
            fault("unknown token kind " + quoted(kind) + ": a line holds literal, match, end or data");
        }
    }

    std::vector<std::uint8_t> finish()
    {
        // After data lines the nibbles are already packed and cleared, so this adds nothing then.
        close_stream();
        return std::move(bytes_);
    }

private:
    // The state only moves forward: end_marker and a token with missing nibbles leave `tokens`,
    // the first data line leaves any other state, and nothing leads back.
    enum class state { tokens, after_end, after_missing, data };
    state state_ = state::tokens;
    std::vector<std::string_view> words_;  // of the line at hand
    std::vector<std::uint8_t> nibbles_;
    std::vector<std::uint8_t> bytes_;
    int pad_ = 0;

    // The token's nibbles, all but the last `missing`.
    void put_token(const std::vector<std::uint8_t>& code, std::span<const std::uint8_t> literals,
                   std::int64_t literal_count, const fields& f)
    {
        // At least one nibble must remain, so missing= stops at one less than the token's full
        // length.
        const std::int64_t missing = f.number("missing").value_or(0);
        const auto full = static_cast<std::int64_t>(code.size()) + literal_count;
        if (missing < 0 || missing >= full) {
            fault("missing=" + std::to_string(missing) + " must be 0 to " + std::to_string(full - 1) +
                  ": the token has " + std::to_string(full) + " nibbles, and its token nibble is never missing");
        }
        const std::int64_t present = full - missing;
        // Nibbles go missing from the end, the literals first. With a code of 2 nibbles and a
        // count of 5, missing=4 leaves 3 of 7 nibbles: the code and 1 literal. missing=6 leaves 1,
        // so no literal and only the token nibble of the code.
        const auto present_literals = std::max<std::int64_t>(present - static_cast<std::int64_t>(code.size()), 0);
        // nibbles= lists just the nibbles that are present. A match passes no literals and a count
        // of 0, so it always agrees here.
        if (static_cast<std::int64_t>(literals.size()) != present_literals) {
            fault("nibbles= holds " + std::to_string(literals.size()) +
                  (literals.size() == 1 ? " nibble" : " nibbles") + ", not " + std::to_string(present_literals) +
                  " (the count" + (missing > 0 ? ", less those missing)" : ")"));
        }
        const auto present_code = std::min<std::int64_t>(present, static_cast<std::int64_t>(code.size()));
        nibbles_.insert(nibbles_.end(), code.begin(), code.begin() + static_cast<std::ptrdiff_t>(present_code));
        nibbles_.insert(nibbles_.end(), literals.begin(), literals.end());
        if (missing > 0) {
            state_ = state::after_missing;
        }
    }

    void literal_run(const fields& f)
    {
        const std::int64_t count = f.required_number("count", "a literal run");
        std::vector<std::uint8_t> code;
        if (const auto given = f.text("code")) {
            code = hex_nibbles("code", *given);
            // A first nibble of 0 is the end marker and one with bit 3 set is a match, so neither
            // may open a literal run. An empty code goes on to read_code, which refuses it.
            if (!code.empty() && (code[0] == 0 || (code[0] & 8) != 0)) {
                fault("code= starts with " + std::string(1, given->front()) +
                      ": a literal run's code starts with 1 to 7");
            }
            require_number(count, read_code(code, codec::literal_count_code, "literal count"), "count");
        } else {
            code = plain_code(count, codec::literal_count_code, LITERAL_RUN, "count");
        }
        const std::vector<std::uint8_t> literals = hex_nibbles("nibbles", f.text("nibbles").value_or(""));
        // Should a code read as a negative number, the run counts as having no literals.
        put_token(code, literals, std::max<std::int64_t>(count, 0), f);
    }

    void back_reference(const fields& f)
    {
        const std::int64_t length = f.required_number("length", "a match");
        const std::int64_t distance = f.required_number("distance", "a match");
        std::vector<std::uint8_t> code;
        if (const auto given = f.text("code")) {
            const std::size_t slash = given->find('/');
            if (slash == std::string_view::npos) {
                fault("code=" + std::string(*given) + " is not the length's code, '/' and the distance's code");
            }
            code = hex_nibbles("code", given->substr(0, slash));
            const std::vector<std::uint8_t> distance_code = hex_nibbles("code", given->substr(slash + 1));
            // Only the length's code carries the token kind in bit 3; the distance's code follows
            // it in the stream and may start with any nibble that read_code accepts.
            if (!code.empty() && (code[0] & 8) == 0) {
                fault("code= starts with " + std::string(1, given->front()) + ": a match's code starts with 8 to F");
            }
            require_number(length, read_code(code, codec::match_length_code, "match length"), "length");
            require_number(distance, read_code(distance_code, codec::match_distance_code, "match distance"),
                           "distance");
            code.insert(code.end(), distance_code.begin(), distance_code.end());
        } else {
            code = plain_code(length, codec::match_length_code, BACK_REFERENCE, "length");
            const std::vector<std::uint8_t> distance_code =
                plain_code(distance, codec::match_distance_code, 0, "distance");
            code.insert(code.end(), distance_code.begin(), distance_code.end());
        }
        put_token(code, {}, 0, f);
    }

    void end_marker(const fields& f)
    {
        if (const auto pad = f.text("pad")) {
            if (pad->size() != 1 || hex_digit(pad->front()) < 0) {
                fault("pad=" + std::string(*pad) + " is not one hex digit");
            }
            // The pad is kept until close_stream, which uses it only if the marker leaves an odd
            // count.
            pad_ = hex_digit(pad->front());
        }
        nibbles_.push_back(0);
        state_ = state::after_end;
    }

    // The stream's nibbles packed two to a byte; an odd count ends in the
    // end marker's pad nibble, or 0.
    void close_stream()
    {
        // The nibbles 2, A, 0 with pad=F become the bytes 2A 0F. Evening the count first also
        // keeps the packing loop's second index in range.
        if (nibbles_.size() % 2 != 0) {
            nibbles_.push_back(static_cast<std::uint8_t>(state_ == state::after_end ? pad_ : 0));
        }
        for (std::size_t i = 0; i < nibbles_.size(); i += 2) {
            bytes_.push_back(static_cast<std::uint8_t>(nibbles_[i] << 4 | nibbles_[i + 1]));
        }
        nibbles_.clear();
    }

    void data(std::span<const std::string_view> words)
    {
        // Only the first data line closes the token stream. It must do so before the state
        // changes, as close_stream picks the pad by the state after_end.
        if (state_ != state::data) {
            close_stream();
            state_ = state::data;
        }
        for (const std::string_view word : words) {
            // Checked for each word, so a byte can't be split across two words, and the loop below
            // can read digits in pairs.
            if (word.size() % 2 != 0) {
                fault("data word " + quoted(word) + " is not whole bytes: two hex digits a byte");
            }
            const std::vector<std::uint8_t> digits = hex_nibbles("data", word);
            for (std::size_t i = 0; i < digits.size(); i += 2) {
                bytes_.push_back(static_cast<std::uint8_t>(digits[i] << 4 | digits[i + 1]));
            }
        }
    }
};

}  // namespace

// On success the line number is 0, which no fault can have, as lines count from 1. On a fault no
// bytes are returned, not even those of the lines before it.
assembly assemble(std::string_view text)
{
    assembler a;
    std::int64_t number = 0;
    std::size_t start = 0;
    try {
        while (start < text.size()) {
            // The last line may lack its newline: find then gives npos, which min cuts to the
            // text's end. A newline at the very end starts no further line.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            ++number;
            a.line(text.substr(start, end - start));
            start = end + 1;
        }
        return {a.finish(), 0, {}};
    } catch (const bad_line& bad) {
        return {{}, number, bad.fault};
    }
}

}  // namespace listing
