// The readers' buffered input: every byte of the file in order through refills of the buffer,
// bit 15 on the last byte and on every read after it, the file position of each fill; and the
// direct reads and seeks of the header passes.
#include "reader_fixture.h"

#include "display/colour_map.h"

namespace {

using namespace reader_test;

class InputTest : public ReaderTest {};

TEST_F(InputTest, EveryByteInOrderWithBit15OnTheLastOneAndAfter) {
    struct size_case {
        size_t file_size;
        uint16_t buffer_size;
    };
    // Buffers of 7 bytes make the refills happen within the file, at its end and past it.
    const size_case cases[] = {{1, 7},
                               {2, 7},
                               {6, 7},
                               {7, 7},
                               {8, 7},
                               {14, 7},
                               {15, 7},
                               {40000, input_buffer_limit},
                               {32767, input_buffer_limit}};
    for (const size_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file_size << " bytes, buffer " << c.buffer_size);
        release_work(work_input_buffer);
        ASSERT_TRUE(hold_input_buffer(c.buffer_size));
        bytes data(c.file_size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + 3);
        open_picture(data);
        ASSERT_EQ(fill_buffer(), std::min<size_t>(c.file_size, c.buffer_size));
        for (size_t i = 0; i < data.size(); ++i) {
            uint16_t v = read_byte();
            ASSERT_EQ(v & 0xFF, data[i]) << "byte " << i;
            ASSERT_EQ(bool(v & input_end), i + 1 == data.size()) << "byte " << i;
            ASSERT_FALSE(input.past_end);
        }
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(read_byte(), input_end);
            EXPECT_TRUE(input.past_end);
        }
    }
}

TEST_F(InputTest, FillRecordsTheFilePositionOfItsFirstByte) {
    ASSERT_TRUE(hold_input_buffer(100));
    bytes data(250);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    open_picture(data);
    ASSERT_EQ(seek_direct(30, 0), 30);
    EXPECT_EQ(fill_buffer(), 100);
    EXPECT_EQ(input.position, 30u);
    for (int i = 0; i < 100; ++i)
        read_byte(); // the last one refills
    EXPECT_EQ(input.position, 130u);
    EXPECT_EQ(input.count, 100);
    EXPECT_EQ(input_offset(), 130u);
    EXPECT_EQ(read_byte(), 130);
    EXPECT_EQ(input_offset(), 131u);
}

TEST_F(InputTest, NoBytesAtTheEndOfTheFileOrWithoutABuffer) {
    open_picture(bytes(10, 1));
    EXPECT_EQ(fill_buffer(), 0); // no buffer held
    ASSERT_TRUE(hold_input_buffer(64));
    seek_direct(0, 2);
    EXPECT_EQ(fill_buffer(), 0);
    EXPECT_EQ(read_byte(), input_end);
    EXPECT_TRUE(input.past_end);
    // A new fill after a seek starts afresh.
    seek_direct(4, 0);
    EXPECT_EQ(fill_buffer(), 6);
    EXPECT_FALSE(input.past_end);
}

TEST_F(InputTest, DirectReadsReachEveryDestinationAndReportShortReads) {
    bytes data(900);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(255 - i % 251);
    open_picture(data);
    // The palette lies outside the data segment: the bytes come through line_buffer.
    EXPECT_EQ(read_direct(picture_info.palette, 768), 768);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 768, picture_info.palette));
    EXPECT_EQ(read_direct(picture_info.palette, 768), 132);
    EXPECT_TRUE(std::equal(data.begin() + 768, data.end(), picture_info.palette));
    // A near block takes the bytes straight from DOS.
    auto* near = static_cast<uint8_t*>(get_memory(16));
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(seek_direct(-16, 1), 884);
    EXPECT_EQ(read_direct(near, 16), 16);
    EXPECT_TRUE(std::equal(data.end() - 16, data.end(), near));
    free_memory(near);
    EXPECT_EQ(seek_direct(100, 0), 100);
    uint8_t two[2];
    EXPECT_EQ(read_direct(two, 2), 2);
    EXPECT_EQ(two[0], data[100]);
}

TEST_F(InputTest, ByteRunsAndPassingOverThroughRefills) {
    // A 7-byte buffer: the reads and skips cross its refills and the end of the file.
    ASSERT_TRUE(hold_input_buffer(7));
    bytes data(30);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(100 + i);
    open_picture(data);
    fill_buffer();
    uint8_t got[12] = {};
    EXPECT_TRUE(read_bytes(got, 10));
    EXPECT_TRUE(std::equal(got, got + 10, data.begin()));
    EXPECT_TRUE(skip(11)); // bytes 10 to 20
    EXPECT_EQ(next_byte(), data[21]);
    EXPECT_TRUE(skip(0));
    EXPECT_TRUE(skip(8)); // to the last byte, the file's end reached exactly
    EXPECT_FALSE(input.past_end);
    EXPECT_EQ(next_byte(), -1);
    EXPECT_FALSE(skip(1));
    // A read that runs out keeps the bytes the file had.
    seek_direct(25, 0);
    fill_buffer();
    std::fill(got, got + 12, 0);
    EXPECT_FALSE(read_bytes(got, 8));
    EXPECT_TRUE(std::equal(got, got + 5, data.begin() + 25));
    seek_direct(26, 0);
    fill_buffer();
    EXPECT_FALSE(skip(5));
    EXPECT_TRUE(input.past_end);
}

TEST_F(InputTest, FieldsInBothByteOrders) {
    const uint8_t field[] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(le16(field), 0x3412);
    EXPECT_EQ(be16(field), 0x1234);
    EXPECT_EQ(le32(field), 0x78563412u);
    EXPECT_EQ(be32(field), 0x12345678u);
    const uint8_t high[] = {0xFF, 0x80, 0x01, 0xFE};
    EXPECT_EQ(le32(high), 0xFE0180FFu);
    EXPECT_EQ(be32(high), 0xFF8001FEu);
}

} // namespace
