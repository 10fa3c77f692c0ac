/*
 * Decodes BMP files into a 16-bit 565 image through one decoder that pulls bytes from a callback.
 * The callback reads either from memory or in chunks from a file. SplashWindow::Start marks the
 * window open, loads the picture and sound, and plays the sound; Paint stretches the picture over
 * the client area; OnPress stops the sound; Close releases the picture. Start does nothing while
 * the window is already open, so Close must come before a second Start reloads the files.
 */
#include "shell/splash_window.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/debug_trace.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "uikit/presenter.h"

namespace {

// Sets the message only when an error string was given, and always returns false, so callers can
// fail in one line.
bool Fail(std::string* error, const char* message) {
    if (error) *error = message;
    return false;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue. Example: (255,128,0) gives 0xF800 | 0x400
// = 0xFC00.
uint16_t From888(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

}  // namespace

namespace {

// Where the decoder takes a BMP file's bytes from: the part [offset, offset
// + size) of a file of fileSize bytes, or null when it lies outside.
using BmpBytes = std::function<const uint8_t*(uint64_t offset, size_t size)>;

// The rows are taken this many bytes at a time (at least a row).
constexpr size_t kBmpRowsChunkBytes = 64 * 1024;

// Each pointer the callback returns is fully read before the next call, because ReadBmp565 reuses
// one buffer for every request. out changes only on success.
bool DecodeBmp(uint64_t fileSize, const BmpBytes& bytes, DibImage565& out, std::string* error) {
    // The file and info headers: their fields end at byte 50.
    const size_t headSize = static_cast<size_t>(std::min<uint64_t>(fileSize, 54));
    const uint8_t* head = bytes(0, headSize);
    if (!head) return Fail(error, "not a BMP file");
    platform::ByteReader r(head, headSize);
    if (r.U8() != 'B' || r.U8() != 'M') return Fail(error, "not a BMP file");
    // Skips the file-size field and the reserved words, reaching the pixel-data offset at byte 10.
    r.U32();
    r.U32();
    const uint32_t bitsOffset = r.U32();
    const uint32_t headerSize = r.U32();
    const int32_t width = r.I32();
    const int32_t rawHeight = r.I32();
    r.U16();
    const uint16_t bitCount = r.U16();
    const uint32_t compression = r.U32();
    // An info header of at least 40 bytes must fit in the file after the 14-byte file header.
    if (!r.Ok() || headerSize < 40 || 14ull + headerSize > fileSize) return Fail(error, "bitmap header cut short");
    // Width must be 1..8192 and height ±1..±8192, which bounds the image and stride sizes used
    // below.
    if (width <= 0 || width > 8192 || rawHeight == 0 || rawHeight < -8192 || rawHeight > 8192) {
        return Fail(error, "bitmap size out of range");
    }
    // A negative height marks rows stored top row first. A positive height means the bottom row
    // comes first.
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    // Skips the image size and the two resolution fields to reach the colours-used count.
    r.Skip(12);
    const uint32_t colorsUsed = r.U32();
    // Masks and colour table follow the header.
    auto extraBytes = [&](size_t wanted) {
        // The request is cut to the bytes between the header's end and the file's end. The earlier
        // header check keeps this subtraction non-negative, and a shorter table makes the reader
        // fail Ok().
        const size_t size = static_cast<size_t>(std::min<uint64_t>(wanted, fileSize - 14 - headerSize));
        const uint8_t* extra = bytes(14ull + headerSize, size);
        return platform::ByteReader(extra, extra ? size : 0);
    };
    bool mask565 = false;
    std::vector<uint32_t> palette;
    if (bitCount == 16 && compression == 3) {
        platform::ByteReader extra = extraBytes(12);
        const uint32_t red = extra.U32(), green = extra.U32(), blue = extra.U32();
        if (!extra.Ok() || red != 0xF800 || green != 0x07E0 || blue != 0x001F) {
            return Fail(error, "unsupported 16-bit masks");
        }
        mask565 = true;
    } else if (bitCount == 8 && compression == 0) {
        // A colours-used count of 0 means a full 256-entry table.
        const uint32_t count = colorsUsed ? colorsUsed : 256;
        if (count > 256) return Fail(error, "colour table too large");
        platform::ByteReader extra = extraBytes(count * 4);
        for (uint32_t i = 0; i < count; ++i) palette.push_back(extra.U32());
        if (!extra.Ok()) return Fail(error, "colour table cut short");
    } else if (compression != 0 || (bitCount != 16 && bitCount != 24 && bitCount != 32)) {
        return Fail(error, "unsupported bitmap format");
    }
    // Rows are padded to 4 bytes. Example: width 3 at 24 bits gives (72+31)/32*4 = 12 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
    const uint64_t bitsBytes = stride * static_cast<uint64_t>(height);
    // The pixel data must start after the headers and lie wholly inside the file, so the chunk
    // reads below stay in range.
    if (bitsOffset < 14 + headerSize || bitsOffset > fileSize || bitsBytes > fileSize - bitsOffset) {
        return Fail(error, "pixel data outside the file");
    }
    DibImage565 image;
    if (!image.Create(width, height)) return Fail(error, "bitmap too large");
    // Example: an 800-pixel 24-bit row has a stride of 2400, giving 27 rows per 64 KiB chunk. A
    // stride above 64 KiB still takes one row at a time.
    const int32_t rowsPerChunk = static_cast<int32_t>(std::max<uint64_t>(1, kBmpRowsChunkBytes / stride));
    for (int32_t first = 0; first < height; first += rowsPerChunk) {
        const int32_t rows = std::min(rowsPerChunk, height - first);
        const uint8_t* chunk = bytes(bitsOffset + stride * first, static_cast<size_t>(stride * rows));
        if (!chunk) return Fail(error, "pixel data cannot be read");
        for (int32_t k = 0; k < rows; ++k) {
            const int32_t row = first + k;
            platform::ByteReader line(chunk + stride * k, static_cast<size_t>(stride));
            // Bottom-up files fill the image from its last row upward.
            const int32_t y = topDown ? row : height - 1 - row;
            for (int32_t x = 0; x < width; ++x) {
                uint16_t pixel = 0;
                switch (bitCount) {
                    case 8: {
                        const uint8_t index = line.U8();
                        // An index beyond the colour table becomes black.
                        const uint32_t c = index < palette.size() ? palette[index] : 0;
                        pixel = From888((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
                        break;
                    }
                    case 16: {
                        const uint16_t v = line.U16();
                        // Uncompressed 16-bit pixels are 5-5-5. Each 5-bit field moves into its
                        // 565 place, so green 5-bit 31 becomes 62 of 63.
                        pixel = mask565 ? v
                                        : static_cast<uint16_t>(((v >> 10) & 0x1F) << 11 | ((v >> 5) & 0x1F) << 6 |
                                                                (v & 0x1F));
                        break;
                    }
                    default: {
                        // Stored pixel bytes run blue, green, red. The fourth byte of a 32-bit
                        // pixel is skipped.
                        const uint32_t b = line.U8(), g = line.U8(), red = line.U8();
                        if (bitCount == 32) line.U8();
                        pixel = From888(red, g, b);
                        break;
                    }
                }
                image.SetPixel(x, y, pixel);
            }
        }
    }
    out = std::move(image);
    return true;
}

}  // namespace

bool DecodeBmp565(const uint8_t* data, size_t size, DibImage565& out, std::string* error) {
    return DecodeBmp(size, [&](uint64_t offset, size_t n) -> const uint8_t* {
        // Comparing n with size - offset, after checking offset, avoids overflow in offset + n.
        return offset <= size && n <= size - offset ? data + offset : nullptr;
    }, out, error);
}

bool ReadBmp565(const std::string& nativePath, DibImage565& out, std::string* error) {
    platform::File file;
    if (!file.Open(nativePath)) return Fail(error, "cannot be opened");
    const int64_t size = file.Size();
    if (size < 0) return Fail(error, "cannot be read");
    // One buffer for the headers and each chunk of rows in turn: the file is
    // never held whole.
    std::vector<uint8_t> buffer;
    return DecodeBmp(static_cast<uint64_t>(size), [&](uint64_t offset, size_t n) -> const uint8_t* {
        if (offset > static_cast<uint64_t>(size) || n > static_cast<uint64_t>(size) - offset) return nullptr;
        // The buffer only grows, so one allocation of the largest chunk serves every later read.
        if (buffer.size() < n) buffer.resize(n);
        return file.ReadExactAt(offset, buffer.data(), n) ? buffer.data() : nullptr;
    }, out, error);
}

// m_open and the sink are set before the enabled check. A disabled splash is therefore open with
// no picture, so Paint draws nothing and OnPress can still call Stop.
void SplashWindow::Start(const std::string& uiFolder, bool enabled, SoundSink* sound) {
    if (m_open) return;
    m_open = true;
    m_sink = sound;
    if (!enabled) return;
    std::string error;
    const std::string picturePath = platform::ResolveUnder(uiFolder, "SPLASH\\splash.BMP");
    // A missing or refused picture is only traced. The sound is still loaded and played.
    if (!platform::IsRegularFile(picturePath)) {
        DebugTrace(1, "[SPLASH] no picture %s\n", picturePath.c_str());
    } else if (!ReadBmp565(picturePath, m_picture, &error)) {
        DebugTrace(0, "[SPLASH] picture %s refused: %s\n", picturePath.c_str(), error.c_str());
    }
    const std::string soundPath = platform::ResolveUnder(uiFolder, "SPLASH\\splash.wav");
    if (!LoadWaveFile(soundPath, m_sound, &error)) {
        DebugTrace(1, "[SPLASH] no sound %s: %s\n", soundPath.c_str(), error.c_str());
    } else if (m_sink) {
        m_sink->Play(m_sound);
    }
}

void SplashWindow::Paint(NvPresenter& window, int32_t clientWidth, int32_t clientHeight) {
    // Paint needs an open window, a loaded picture and a positive client size; otherwise it draws
    // nothing.
    if (!m_open || m_picture.Empty() || clientWidth <= 0 || clientHeight <= 0) return;
    // The picture is stretched over the client, as the design copies it.
    DibImage565 scaled;
    // A picture that already matches the client is presented without a copy.
    if (m_picture.Width() == clientWidth && m_picture.Height() == clientHeight) {
        window.Present(m_picture.Bits(), clientWidth, clientHeight, m_picture.Stride(), 0, 0);
        return;
    }
    if (!scaled.Create(clientWidth, clientHeight)) return;
    for (int32_t y = 0; y < clientHeight; ++y) {
        // Nearest-neighbour sampling in 64-bit arithmetic. Example: a 400-row picture on a 480-row
        // client maps y=479 to 479*400/480 = 399.
        const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * m_picture.Height() / clientHeight);
        for (int32_t x = 0; x < clientWidth; ++x) {
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * m_picture.Width() / clientWidth);
            scaled.SetPixel(x, y, m_picture.Pixel(sx, sy));
        }
    }
    window.Present(scaled.Bits(), clientWidth, clientHeight, scaled.Stride(), 0, 0);
}

// A press stops the sound but leaves the window open.
void SplashWindow::OnPress() {
    if (m_open && m_sink) m_sink->Stop();
}

// Only the picture is released. The loaded sound and the sink pointer stay until the next Start.
void SplashWindow::Close() {
    if (!m_open) return;
    m_open = false;
    m_picture = DibImage565();
}
