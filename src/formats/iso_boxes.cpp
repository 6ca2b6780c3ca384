/*
 * Splits ISO base media data into its top-level boxes and finds the first child box of a type.
 * Both return views into the caller's bytes, which must outlive the result.
 */
#include "formats/iso_boxes.h"

#include "formats/byte_io.h"

namespace luma {

std::vector<TIsoBox> IsoBoxes(std::span<const uint8_t> data) {
    std::vector<TIsoBox> boxes;
    size_t at = 0;
    while (data.size() - at >= 8) {
        uint64_t size = LoadBE32(&data[at]);
        size_t header = 8;
        // Size 1 means the real size is a 64-bit value after the type, and the header grows to 16
        // bytes.
        if (size == 1) {
            if (data.size() - at < 16) break;
            size = (uint64_t{LoadBE32(&data[at + 8])} << 32) | LoadBE32(&data[at + 12]);
            header = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        // A size smaller than its own header or running past the data ends the walk, and the boxes
        // already found are still returned.
        if (size < header || size > data.size() - at) break;
        const std::string_view type(reinterpret_cast<const char*>(&data[at + 4]), 4);
        boxes.push_back({type, data.subspan(at + header, static_cast<size_t>(size) - header)});
        at += static_cast<size_t>(size);
    }
    return boxes;
}

std::span<const uint8_t> ChildBox(std::span<const uint8_t> data, std::string_view type, size_t skip) {
    for (const TIsoBox& box : IsoBoxes(data)) {
        if (box.Type != type) continue;
        return box.Body.size() < skip ? std::span<const uint8_t>() : box.Body.subspan(skip);
    }
    return {};
}

}  // namespace luma
