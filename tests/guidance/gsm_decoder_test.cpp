// The speech-frame decoder against libgsm: the frame unpacking against
// gsm_explode, the standard arithmetic against gsm_decode sample for sample,
// and the banks' arithmetic close to it, on Korean speech from espeak-ng.
extern "C" {
#include <gsm.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "guidance/gsm_decoder.h"
#include "tools/writers/voice_bank_writer.h"

namespace {

struct GsmHandle {
    gsm h = gsm_create();
    ~GsmHandle() { gsm_destroy(h); }
};

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = {
        "300미터 앞에서 우회전입니다", "경로를 재탐색합니다", "잠시 후 좌회전입니다", "목적지에 도착했습니다",
        "제한속도 80킬로미터", "통행료는 2천5백원입니다", "하이패스 차로는 3번 차로입니다",
        "다음 휴게소까지 25킬로미터", "과속 방지턱입니다", "어린이 보호 구역입니다", "경로 안내를 시작합니다",
        "오른쪽 고속도로 입구입니다", "왼쪽 방향 유턴입니다", "터널로 진입합니다", "안전 운전 하세요",
        "1킬로미터 앞 분기점에서 서울 방면입니다", "로터리에서 9시방향", "졸음운전은 사고의 지름길입니다",
        "위성 신호를 잡았습니다", "경유지를 지났습니다", "구간 단속이 끝났습니다", "모의 주행을 시작합니다",
    };
    return texts;
}

// Speech of every text, spoken once for the whole program.
const std::vector<std::vector<int16_t>>& Speech() {
    static const std::vector<std::vector<int16_t>> speech = [] {
        std::vector<std::vector<int16_t>> out;
        for (const std::string& text : Texts()) {
            std::vector<int16_t> pcm;
            std::string error;
            EXPECT_TRUE(writers::SpeakKorean(text, pcm, &error)) << error;
            out.push_back(std::move(pcm));
        }
        return out;
    }();
    return speech;
}

std::vector<int16_t> DecodeOurs(const std::vector<uint8_t>& frames, GsmArithmetic arithmetic) {
    GsmDecoderState* state = GsmDecoderCreate();
    state->arithmetic = arithmetic;
    std::vector<int16_t> out;
    for (size_t pos = 0; pos + kGsmFrameBytes <= frames.size(); pos += kGsmFrameBytes) {
        int16_t block[kGsmFrameSamples];
        EXPECT_EQ(GsmDecodeFrame(state, frames.data() + pos, block), 160);
        out.insert(out.end(), block, block + kGsmFrameSamples);
    }
    GsmDecoderFree(state);
    return out;
}

std::vector<int16_t> DecodeLibgsm(const std::vector<uint8_t>& frames) {
    GsmHandle g;
    std::vector<int16_t> out;
    for (size_t pos = 0; pos + kGsmFrameBytes <= frames.size(); pos += kGsmFrameBytes) {
        gsm_signal block[160];
        gsm_byte frame[33];
        std::copy_n(frames.data() + pos, 33, frame);
        EXPECT_EQ(gsm_decode(g.h, frame, block), 0);
        out.insert(out.end(), block, block + 160);
    }
    return out;
}

TEST(GsmDecoder, UnpackingEqualsGsmExplodeOnImplodedFrames) {
    std::mt19937 random(63);
    static constexpr int kBits[17] = {7, 2, 2, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    static constexpr int kLarBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};
    for (int round = 0; round < 2000; ++round) {
        gsm_signal params[76];
        for (int i = 0; i < 8; ++i) params[i] = static_cast<gsm_signal>(random() & ((1u << kLarBits[i]) - 1));
        for (int s = 0; s < 4; ++s)
            for (int i = 0; i < 17; ++i) params[8 + s * 17 + i] = static_cast<gsm_signal>(random() & ((1u << kBits[i]) - 1));
        GsmHandle g;
        gsm_byte frame[33];
        gsm_implode(g.h, params, frame);
        gsm_signal exploded[76];
        ASSERT_EQ(gsm_explode(g.h, frame, exploded), 0);
        GsmFrameParams ours;
        ASSERT_TRUE(GsmUnpackFrame(frame, ours));
        for (int i = 0; i < 8; ++i) ASSERT_EQ(ours.larc[i], exploded[i]) << "LARc " << i;
        for (int s = 0; s < 4; ++s) {
            const gsm_signal* sub = exploded + 8 + s * 17;
            ASSERT_EQ(ours.nc[s], sub[0]);
            ASSERT_EQ(ours.bc[s], sub[1]);
            ASSERT_EQ(ours.mc[s], sub[2]);
            ASSERT_EQ(ours.xmaxc[s], sub[3]);
            for (int i = 0; i < 13; ++i) ASSERT_EQ(ours.xmc[s][i], sub[4 + i]);
        }
    }
}

TEST(GsmDecoder, StandardArithmeticEqualsGsmDecodeOnSpeech) {
    size_t samples = 0;
    for (const std::vector<int16_t>& pcm : Speech()) {
        const std::vector<uint8_t> frames = writers::EncodeGsmFrames(pcm);
        ASSERT_FALSE(frames.empty());
        const std::vector<int16_t> ours = DecodeOurs(frames, GsmArithmetic::kStandard);
        const std::vector<int16_t> theirs = DecodeLibgsm(frames);
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "sample " << i;
        samples += ours.size();
    }
    EXPECT_GT(samples, 20u * 8000);
}

TEST(GsmDecoder, StandardArithmeticEqualsGsmDecodeOnRandomFrames) {
    // Random parameters reach the saturating corners that speech rarely does.
    std::mt19937 random(7);
    std::vector<uint8_t> frames;
    for (int f = 0; f < 3000; ++f) {
        uint8_t frame[33];
        for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
        frame[0] = static_cast<uint8_t>(0xD0 | (frame[0] & 0x0F));
        frames.insert(frames.end(), frame, frame + 33);
    }
    const std::vector<int16_t> ours = DecodeOurs(frames, GsmArithmetic::kStandard);
    const std::vector<int16_t> theirs = DecodeLibgsm(frames);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "sample " << i;
}

// Correlation of two equally long signals.
double Correlation(const std::vector<double>& x, const std::vector<double>& y) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        xy += x[i] * y[i];
        xx += x[i] * x[i];
        yy += y[i] * y[i];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
}

// A one-pole high-pass at 60 Hz (8000 Hz samples): y[n] = a (y[n-1] + x[n] - x[n-1]).
std::vector<double> HighPass60(const std::vector<int16_t>& x) {
    const double rc = 1.0 / (2 * M_PI * 60), dt = 1.0 / 8000, a = rc / (rc + dt);
    std::vector<double> y(x.size());
    double previousIn = 0, previousOut = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        previousOut = a * (previousOut + x[i] - previousIn);
        previousIn = x[i];
        y[i] = previousOut;
    }
    return y;
}

TEST(GsmDecoder, BankArithmeticStaysCloseToTheStandard) {
    double worstCorrelation = 1, worstDb = 0, sumCorrelation = 0;
    double worstHighPassed = 1, sumHighPassed = 0;
    int clips = 0;
    for (const std::vector<int16_t>& pcm : Speech()) {
        const std::vector<uint8_t> frames = writers::EncodeGsmFrames(pcm);
        const std::vector<int16_t> bank = DecodeOurs(frames, GsmArithmetic::kBank);
        const std::vector<int16_t> reference = DecodeLibgsm(frames);
        ASSERT_EQ(bank.size(), reference.size());
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < bank.size(); ++i) {
            xy += double(bank[i]) * reference[i];
            xx += double(bank[i]) * bank[i];
            yy += double(reference[i]) * reference[i];
        }
        ASSERT_GT(xx, 0);
        ASSERT_GT(yy, 0);
        const double correlation = xy / std::sqrt(xx * yy);
        const double db = 10 * std::log10(xx / yy);
        // The banks' decoder truncates every Q15 product (and nothing else:
        // the RPE rounding offset, the interpolation and the saturating sums
        // are the standard's). Inside the short-term lattice the truncation
        // leaves a slow offset in the output, so the correlation per clip is
        // a little below the 0.95 the rounding products would give; above
        // 60 Hz the two agree to 0.99 (printed below).
        EXPECT_GE(correlation, 0.90) << Texts()[clips];
        EXPECT_LE(std::fabs(db), 2.0) << Texts()[clips];
        worstCorrelation = std::min(worstCorrelation, correlation);
        worstDb = std::max(worstDb, std::fabs(db));
        sumCorrelation += correlation;
        // The same after taking out what lies below 60 Hz, which shows how
        // much of the difference is a slow, inaudible drift. Recorded only.
        const double highPassed = Correlation(HighPass60(bank), HighPass60(reference));
        worstHighPassed = std::min(worstHighPassed, highPassed);
        sumHighPassed += highPassed;
        ++clips;
    }
    EXPECT_GE(clips, 20);
    EXPECT_GE(sumCorrelation / clips, 0.94);
    std::printf("bank arithmetic over %d clips: correlation mean %.4f, worst %.4f; energy worst %.2f dB\n", clips,
                sumCorrelation / clips, worstCorrelation, worstDb);
    std::printf("the same above 60 Hz (one-pole high-pass on both): correlation mean %.4f, worst %.4f\n",
                sumHighPassed / clips, worstHighPassed);
}

TEST(GsmDecoder, FrameWithoutTheSignatureGivesNothing) {
    GsmDecoderState* state = GsmDecoderCreate();
    ASSERT_NE(state, nullptr);
    for (uint8_t first : {0xC0, 0x0D, 0xE0, 0x00, 0xFF}) {
        uint8_t frame[33] = {};
        frame[0] = first;
        int16_t out[160];
        std::fill_n(out, 160, int16_t{1234});
        EXPECT_EQ(GsmDecodeFrame(state, frame, out), 0) << int(first);
        for (int16_t s : out) ASSERT_EQ(s, 1234);
    }
    GsmDecoderFree(state);
    GsmDecoderFree(nullptr);
}

TEST(GsmDecoder, OutputKeepsItsLowestThreeBitsClearAndCarriesState) {
    // All pulse codes 0 after the signature; then a loud frame decoded twice.
    uint8_t quiet[33] = {0xD0};
    uint8_t loud[33];
    std::mt19937 random(3);
    for (uint8_t& b : loud) b = static_cast<uint8_t>(random());
    loud[0] = 0xD5;
    GsmDecoderState* state = GsmDecoderCreate();
    int16_t a[160], b[160], c[160];
    ASSERT_EQ(GsmDecodeFrame(state, quiet, a), 160);
    ASSERT_EQ(GsmDecodeFrame(state, loud, b), 160);
    ASSERT_EQ(GsmDecodeFrame(state, loud, c), 160);
    for (int i = 0; i < 160; ++i) {
        ASSERT_EQ(a[i] & 7, 0);
        ASSERT_EQ(b[i] & 7, 0);
    }
    EXPECT_FALSE(std::equal(b, b + 160, c)) << "the second decoding starts from the first one's memory";
    GsmDecoderReset(state);
    int16_t d[160];
    ASSERT_EQ(GsmDecodeFrame(state, quiet, d), 160);
    EXPECT_TRUE(std::equal(a, a + 160, d)) << "a reset state decodes as a new one";
    GsmDecoderFree(state);
}

// A frame packed field by field, most significant bit first.
std::vector<uint8_t> PackFrame(const int (&larc)[8], int nc, int bc, int mc, int xmaxc, const int (&xmc)[13]) {
    std::vector<uint8_t> frame(33, 0);
    size_t bit = 0;
    auto put = [&](int value, int bits) {
        for (int i = bits - 1; i >= 0; --i, ++bit)
            if ((value >> i) & 1) frame[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    };
    put(0xD, 4);
    static constexpr int kLarBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};
    for (int i = 0; i < 8; ++i) put(larc[i], kLarBits[i]);
    for (int sub = 0; sub < 4; ++sub) {
        put(sub == 0 ? nc : 0, 7);
        put(sub == 0 ? bc : 0, 2);
        put(sub == 0 ? mc : 0, 2);
        put(sub == 0 ? xmaxc : 0, 6);
        for (int i = 0; i < 13; ++i) put(sub == 0 ? xmc[i] : 0, 3);
    }
    EXPECT_EQ(bit, 264u);
    return frame;
}

// The first samples of a frame worked by hand in the banks' arithmetic.
// xmaxc 63 gives the factor 32767 and no shift, so the first pulse is the
// truncated (32767 x ((2 xmc - 7) << 12)) >> 15: 4095 for xmc 4 (rounding
// would give 4096), -28672 for xmc 0. With an empty history the long-term
// synthesis adds nothing and the short-term filter passes sample 0 through.
// Sample 0: msr = s + (msr x 28672) >> 15; out = 2 msr clamped, low 3 bits
// cleared. LARc 32, 32, 20, 11 decode to 0; LARc 8, 4, 3, 2 to -222, -548,
// -658, 434, so samples 0-12 filter with rp4..7 = -112, -274, -330, 216;
// after sample 0 (4095) the filter memory holds v5..8 = -14, -35, -42, 26
// and v1 = 4095, which make sample 1 (no pulse) come out as 1.
TEST(GsmDecoder, FirstSamplesWorkedByHand) {
    static constexpr int kLarc[8] = {32, 32, 20, 11, 8, 4, 3, 2};
    struct Case {
        const char* what;
        int firstPulse;
        int32_t msr;
        int16_t out0, out1;
        bool checkOut1;
    } cases[] = {
        // 4095: msr 4095, out 8190 -> 8184; then 1 + (4095 x 28672 >> 15 = 3583) = 3584 -> 7168.
        {"a new decoder", 4, 0, 8184, 7168, true},
        // -28672 + (100000 x 28672 >> 15 = 87500) = 58828: 117656 clamps to 32767 -> 32760.
        // The product passes 2^31: formed in 32 bits it wraps.
        {"memory far above 16 bits", 0, 100000, 32760, 0, false},
        // 4095 - 87500 = -83405 -> -32768.
        {"memory far below", 4, -100000, -32768, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int xmc[13] = {};
        xmc[0] = c.firstPulse;
        const std::vector<uint8_t> frame = PackFrame(kLarc, 40, 0, 0, 63, xmc);
        GsmDecoderState state;
        state.msr = c.msr;
        int16_t out[160];
        ASSERT_EQ(GsmDecodeFrame(&state, frame.data(), out), 160);
        EXPECT_EQ(out[0], c.out0);
        if (c.checkOut1) {
            EXPECT_EQ(out[1], c.out1);
        }
    }
}

}  // namespace
