// The PackBits / ByteRun1 decoder: literals, runs (up to 128 copies), the -128 code that does
// nothing, a code that reaches past the end of a row (dropped at the row's end where every row
// starts with a fresh code, carried into the next row otherwise), a file that ends inside a
// code; and whole rows handed to the row sink, stopped by ESC.
#include "reader_fixture.h"

#include "platform/keyboard.h"
#include "readers/packbits.h"

namespace {

using namespace reader_test;

class PackBitsTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        ASSERT_TRUE(hold_input_buffer(input_buffer_limit));
    }

    void input(const bytes& data) {
        open_picture(data, "PIC.DAT");
        fill_buffer();
    }
};

TEST_F(PackBitsTest, RowsUnpackFromLiteralsRunsAndNoOperations) {
    struct unpack_case {
        const char* what;
        packbits_rows rows;
        bytes data;
        std::vector<uint16_t> row_sizes;
        std::vector<bytes> want; // each row; an empty last row: the unpack fails there
        int next = -1;           // the byte read after the rows (-1: the file has ended)
    };
    const unpack_case cases[] = {
        {"a literal and a run",
         packbits_rows::clipped,
         {2, 7, 8, 9, 0xFD, 5},
         {7},
         {{7, 8, 9, 5, 5, 5, 5}}},
        {"the longest literal and the longest run",
         packbits_rows::clipped,
         [] {
             bytes d{127};
             for (int i = 0; i < 128; ++i)
                 d.push_back(uint8_t(i));
             d.insert(d.end(), {0x81, 0xAA});
             return d;
         }(),
         {256},
         {[] {
             bytes r;
             for (int i = 0; i < 128; ++i)
                 r.push_back(uint8_t(i));
             r.insert(r.end(), 128, 0xAA);
             return r;
         }()}},
        {"-128 is no code: the next byte is one",
         packbits_rows::clipped,
         {0x80, 0x80, 0xFF, 3, 0x80, 0, 4},
         {3},
         {{3, 3, 4}}},
        {"a run past the row's end is cut there",
         packbits_rows::clipped,
         {0xFB, 1, 0, 2, 0xFF, 3, 99},
         {3, 3},
         {{1, 1, 1}, {2, 3, 3}},
         99},
        {"a literal past the row's end is read past",
         packbits_rows::clipped,
         {4, 1, 2, 3, 4, 5, 0xFE, 6},
         {3, 3},
         {{1, 2, 3}, {6, 6, 6}}},
        {"a run goes on into the next row",
         packbits_rows::carried,
         {0xFB, 1, 1, 2, 3},
         {4, 4},
         {{1, 1, 1, 1}, {1, 1, 2, 3}}},
        {"a literal goes on into the next row",
         packbits_rows::carried,
         {4, 1, 2, 3, 4, 5},
         {2, 3},
         {{1, 2}, {3, 4, 5}}},
        {"the file ends inside a literal", packbits_rows::clipped, {5, 1, 2}, {6}, {{}}},
        {"the file ends before a run's value",
         packbits_rows::clipped,
         {1, 7, 8, 0xFE},
         {2, 2},
         {{7, 8}, {}}},
        {"the file ends inside a clipped literal's rest",
         packbits_rows::clipped,
         {3, 1, 2, 3},
         {2},
         {{}}},
        {"no data at all", packbits_rows::carried, {}, {1}, {{}}},
    };
    for (const unpack_case& c : cases) {
        SCOPED_TRACE(c.what);
        input(c.data);
        packbits_stream stream{c.rows};
        for (size_t r = 0; r < c.row_sizes.size(); ++r) {
            bytes row(c.row_sizes[r], 0xEE);
            int16_t result = packbits_unpack(stream, row.data(), c.row_sizes[r]);
            if (c.want[r].empty()) {
                EXPECT_EQ(result, -3) << "row " << r;
                break;
            }
            EXPECT_EQ(result, 0) << "row " << r;
            EXPECT_EQ(row, c.want[r]) << "row " << r;
        }
        if (!c.want.back().empty()) {
            EXPECT_EQ(next_byte(), c.next);
        }
    }
}

// A code and the bytes it stands for.
struct coded_bytes {
    bytes data;
    bytes want;
};

// Codes of every literal length (1 to 128) and every run length (2 to 128), with a
// no-operation code before every fifth literal.
std::vector<coded_bytes> every_code_length() {
    std::vector<coded_bytes> codes;
    for (int n = 1; n <= 128; ++n) {
        coded_bytes literal;
        if (n % 5 == 0) literal.data.push_back(0x80);
        literal.data.push_back(uint8_t(n - 1));
        for (int i = 0; i < n; ++i) {
            literal.data.push_back(uint8_t(n * 7 + i));
            literal.want.push_back(uint8_t(n * 7 + i));
        }
        codes.push_back(literal);
        if (n >= 2) codes.push_back({{uint8_t(1 - n), uint8_t(n)}, bytes(size_t(n), uint8_t(n))});
    }
    return codes;
}

TEST_F(PackBitsTest, EveryLiteralAndRunLengthUnpacksWhereverRowsEndAndPiecesArrive) {
    const std::vector<coded_bytes> codes = every_code_length();
    coded_bytes all;
    for (const coded_bytes& c : codes) {
        all.data.insert(all.data.end(), c.data.begin(), c.data.end());
        all.want.insert(all.want.end(), c.want.begin(), c.want.end());
    }
    const uint16_t held = input_size;
    for (uint16_t piece : {uint16_t(61), uint16_t(1000), held}) {
        input_size = piece; // the input buffer is filled this many bytes at a time
        for (uint16_t row : {1, 2, 3, 16, 127, 128, 129, 255, 1000}) {
            SCOPED_TRACE(testing::Message() << "pieces of " << piece << ", rows of " << row);
            // Codes carried across rows: the rows one after the other are the bytes coded.
            input(all.data);
            packbits_stream stream{packbits_rows::carried};
            bytes got;
            for (size_t at = 0; at < all.want.size(); at += row) {
                auto n = uint16_t(std::min<size_t>(row, all.want.size() - at));
                bytes r(n, 0xEE);
                ASSERT_EQ(packbits_unpack(stream, r.data(), n), 0) << "at " << at;
                got.insert(got.end(), r.begin(), r.end());
            }
            EXPECT_EQ(got, all.want);
            EXPECT_EQ(next_byte(), -1);
            // Codes clipped at every row's end: each row has the codes from a different one
            // on until they cover the row, the last one ending in the row or past it (the
            // rest dropped); one row is passed over.
            bytes data;
            std::vector<bytes> want;
            for (size_t r = 0; r < 40; ++r) {
                bytes coded;
                for (size_t i = r * 37 % codes.size(); coded.size() < row; ++i) {
                    const coded_bytes& c = codes[i % codes.size()];
                    data.insert(data.end(), c.data.begin(), c.data.end());
                    coded.insert(coded.end(), c.want.begin(), c.want.end());
                }
                want.emplace_back(coded.begin(), coded.begin() + row);
            }
            data.push_back(0x42);
            input(data);
            stream = packbits_stream{packbits_rows::clipped};
            for (size_t r = 0; r < want.size(); ++r) {
                bytes out(row, 0xEE);
                ASSERT_EQ(packbits_unpack(stream, r == 7 ? nullptr : out.data(), row), 0)
                    << "row " << r;
                if (r != 7) {
                    EXPECT_EQ(out, want[r]) << "row " << r;
                }
            }
            EXPECT_EQ(next_byte(), 0x42);
        }
    }
    input_size = held;
}

TEST_F(PackBitsTest, DecodedRowsGoToTheRowSink) {
    // Rows of 5 bytes into a 5 x 4 frame from row 1 on: a run over the first two rows (carried),
    // then literals.
    make_frame(5, 4);
    for (int i = 0; i < 256; ++i)
        pixel_map[i] = uint8_t(i + 1); // the sink's rows are translated
    input({0xF9, 9, 4, 1, 2, 3, 4, 5});
    packbits_stream stream{packbits_rows::carried};
    EXPECT_EQ(packbits_decode(stream, 1, 2, 5, 5, index_rows), 0);
    bytes f = frame();
    EXPECT_EQ(bytes(f.begin(), f.begin() + 5), bytes(5, 0xEE));
    EXPECT_EQ(bytes(f.begin() + 5, f.begin() + 10), bytes(5, 10));
    EXPECT_EQ(bytes(f.begin() + 10, f.begin() + 15), (bytes{10, 10, 10, 2, 3}));
    EXPECT_EQ(bytes(f.begin() + 15, f.end()), bytes(5, 0xEE));

    // ESC after the first row stops the decode; a file ending inside a row gives -3.
    make_frame(5, 4);
    input(bytes{0xFC, 7, 0xFC, 8});
    pc::keyboard::push(27, 0x01);
    stream = packbits_stream{};
    EXPECT_EQ(packbits_decode(stream, 0, 2, 5, 5, index_rows), 27);
    EXPECT_EQ(frame()[5], 0xEE);
    input(bytes{0xFC, 7, 0xFD, 8});
    stream = packbits_stream{};
    EXPECT_EQ(packbits_decode(stream, 0, 2, 5, 5, index_rows), -3);
}

} // namespace

// The encoder: the codes of the cases, and lines of every kind unpacked again by the decoder.
TEST_F(PackBitsTest, LinesPackIntoRunsAndLiteralsThatUnpackToThem) {
    struct pack_case {
        const char* what;
        bytes line;
        bytes packed;
    };
    const pack_case cases[] = {
        {"five equal bytes", {7, 7, 7, 7, 7}, {0xFC, 7}},
        {"a run, then two other bytes", {7, 7, 7, 1, 2}, {0xFE, 7, 1, 1, 2}},
        {"a literal up to a run", {1, 2, 3, 3, 3}, {1, 1, 2, 0xFE, 3}},
        {"two equal bytes stay literal", {1, 2, 2, 3}, {3, 1, 2, 2, 3}},
        {"one byte", {9}, {0, 9}},
    };
    for (const pack_case& c : cases) {
        SCOPED_TRACE(c.what);
        bytes out(packbits_room(uint16_t(c.line.size())));
        out.resize(packbits_pack(c.line.data(), uint16_t(c.line.size()), out.data()));
        EXPECT_EQ(out, c.packed);
    }

    // Runs and literals longer than one code hold, noise, and a mix of both.
    bytes line(300, 5);
    for (size_t i = 130; i < 290; ++i)
        line[i] = uint8_t(i * 37 % 251);
    for (size_t i = 295; i < 300; ++i)
        line[i] = 1;
    bytes out(packbits_room(uint16_t(line.size())));
    out.resize(packbits_pack(line.data(), uint16_t(line.size()), out.data()));
    EXPECT_EQ(out[0], 0x82) << "a run of 127";
    EXPECT_EQ(out[2], 0xFE) << "the rest of the run, 3";
    EXPECT_LE(out.size(), packbits_room(300));
    input(out);
    packbits_stream stream{packbits_rows::clipped};
    bytes back(300);
    ASSERT_EQ(packbits_unpack(stream, back.data(), 300), 0);
    EXPECT_EQ(back, line);
}
