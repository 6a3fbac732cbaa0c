// The decoders behind decode.h. Each format reads from memory through its library's own callbacks;
// a Converter turns whatever rate and channel count the file has into the mixer's stereo 44.1 kHz.
#include "sound/mix/decode.h"

#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/memory_budget.h"

namespace {

// A file in memory with a read position: what every library's callbacks read from.
struct MemoryFile {
    // Keeps the bytes alive for as long as a stream's decoder lives; decodeWhole leaves it empty,
    // so there data points into a span that must outlast the decode.
    std::shared_ptr<const std::vector<char>> keep;  // streams own their bytes; whole decodes borrow
    const char* data = nullptr;
    size_t size = 0;
    size_t pos = 0;

    // Copies at most what remains after pos and returns that count, so 0 at the end tells each
    // library's callback the file is exhausted; seek never lets pos pass size, which keeps size -
    // pos from wrapping.
    size_t read(void* to, size_t n) {
        n = std::min(n, size - pos);
        std::memcpy(to, data + pos, n);
        pos += n;
        return n;
    }
    // Returns the new position, or -1 when it would fall outside the file.
    int64_t seek(int64_t offset, int whence) {
        // Any whence other than SEEK_CUR or SEEK_END counts from the start. With size 100,
        // seek(-10, SEEK_END) lands on 90, and seek(5, SEEK_END) gives -1 and leaves pos
        // unchanged; landing exactly on size is allowed.
        int64_t base = whence == SEEK_CUR ? static_cast<int64_t>(pos) : whence == SEEK_END ? static_cast<int64_t>(size) : 0;
        int64_t to = base + offset;
        if (to < 0 || to > static_cast<int64_t>(size)) return -1;
        pos = static_cast<size_t>(to);
        return to;
    }
};

// One format's decoder: interleaved float frames in the file's own rate and channel count.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Returns the frames written, each `channels` interleaved floats; fewer than asked means the
    // end or a rest that cannot be read.
    virtual int read(float* out, int frames) = 0;
    // The frame index is in the file's own rate; false when the library refuses.
    virtual bool seek(int64_t frame) = 0;
    int channels = 0;
    int rate = 0;
    int64_t frames = -1;  // as the file claims; -1 unknown
};

// Refuses headers outside 1–16 channels and 1000–384000 Hz, which bounds the Converter's rate step
// and the per-chunk buffer of kChunk × channels floats.
bool plausible(int channels, long rate) { return channels >= 1 && channels <= 16 && rate >= 1000 && rate <= 384000; }

// --- libsndfile: WAV in all its encodings, FLAC, AIFF and the other containers it knows.

sf_count_t sfLength(void* u) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(u)->size); }
// Adapters from libsndfile's virtual I/O to MemoryFile; u is the MemoryFile handed to
// sf_open_virtual.
sf_count_t sfSeek(sf_count_t offset, int whence, void* u) { return static_cast<MemoryFile*>(u)->seek(offset, whence); }
sf_count_t sfRead(void* to, sf_count_t n, void* u) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(u)->read(to, static_cast<size_t>(n)));
}
// The file is opened only for reading, so a write takes no bytes.
sf_count_t sfWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t sfTell(void* u) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(u)->pos); }

class SndfileDecoder : public Decoder {
public:
    // The MemoryFile lives inside the decoder, so the pointer given to the library's callbacks at
    // open stays valid while the decoder lives.
    explicit SndfileDecoder(MemoryFile m) : file_(std::move(m)) {}
    ~SndfileDecoder() override {
        if (sf_) sf_close(sf_);
    }
    bool open(std::string& error) {
        SF_VIRTUAL_IO io{sfLength, sfSeek, sfRead, sfWrite, sfTell};
        // Zeroed because when reading, libsndfile expects format 0 and fills in the fields itself.
        SF_INFO info{};
        sf_ = sf_open_virtual(&io, SFM_READ, &info, &file_);
        if (!sf_) {
            // With a null handle, sf_strerror reports why the last open failed.
            error = sf_strerror(nullptr);
            return false;
        }
        if (!plausible(info.channels, info.samplerate)) {
            error = "unplayable format (" + std::to_string(info.channels) + " channels at " +
                    std::to_string(info.samplerate) + " Hz)";
            return false;
        }
        channels = info.channels;
        rate = info.samplerate;
        frames = info.frames;
        return true;
    }
    // sf_readf_float counts whole frames and converts whatever encoding the file has to float.
    int read(float* out, int n) override { return static_cast<int>(sf_readf_float(sf_, out, n)); }
    bool seek(int64_t frame) override { return sf_seek(sf_, frame, SEEK_SET) >= 0; }

private:
    MemoryFile file_;
    SNDFILE* sf_ = nullptr;
};

// --- libvorbisfile: Ogg Vorbis.

size_t ovRead(void* to, size_t size, size_t count, void* u) {
    // Vorbisfile asks for items of `size` bytes and counts the result in items; size 0 returns 0
    // before the division.
    if (size == 0) return 0;
    return static_cast<MemoryFile*>(u)->read(to, size * count) / size;
}
// Vorbisfile wants 0 on success and -1 on failure, not the new position.
int ovSeek(void* u, ogg_int64_t offset, int whence) { return static_cast<MemoryFile*>(u)->seek(offset, whence) < 0 ? -1 : 0; }
long ovTell(void* u) { return static_cast<long>(static_cast<MemoryFile*>(u)->pos); }

class VorbisDecoder : public Decoder {
public:
    explicit VorbisDecoder(MemoryFile m) : file_(std::move(m)) {}
    ~VorbisDecoder() override {
        if (opened_) ov_clear(&vf_);
    }
    bool open(std::string& error) {
        // The callbacks come in read, seek, close, tell order; there is no close, since the
        // MemoryFile is a member freed with the decoder.
        ov_callbacks cb{ovRead, ovSeek, nullptr, ovTell};
        if (ov_open_callbacks(&file_, &vf_, nullptr, 0, cb) != 0) {
            error = "not a readable Ogg Vorbis stream";
            return false;
        }
        // Set right after a successful open so the destructor clears vf_ even when the format
        // check below fails.
        opened_ = true;
        // -1 asks for the current link.
        vorbis_info* vi = ov_info(&vf_, -1);
        if (!vi || !plausible(vi->channels, vi->rate)) {
            error = "unplayable Ogg Vorbis format";
            return false;
        }
        channels = vi->channels;
        rate = static_cast<int>(vi->rate);
        // Total PCM frames over all links; a negative error code becomes -1, unknown.
        ogg_int64_t total = ov_pcm_total(&vf_, -1);
        frames = total < 0 ? -1 : total;
        return true;
    }
    int read(float* out, int n) override {
        int done = 0;
        while (done < n) {
            float** pcm = nullptr;
            int section = 0;
            // pcm comes back as one array per channel, not interleaved, with at most n - done
            // frames.
            long got = ov_read_float(&vf_, &pcm, n - done, &section);
            if (got == OV_HOLE) continue;  // a gap in the data: go on after it
            if (got <= 0) break;           // the end, or data that cannot be read
            vorbis_info* vi = ov_info(&vf_, section);
            // A later link of a chained stream may carry a different channel count from the first
            // link, which set `channels`.
            int have = vi ? vi->channels : channels;
            // Interleaves into the channel count found at open: a link with fewer channels repeats
            // its last one, so a mono link fills both sides of a stereo file, and extra channels
            // are dropped.
            for (long f = 0; f < got; ++f)
                for (int c = 0; c < channels; ++c) out[(done + f) * channels + c] = pcm[std::min(c, have - 1)][f];
            done += static_cast<int>(got);
        }
        return done;
    }
    bool seek(int64_t frame) override { return ov_pcm_seek(&vf_, frame) == 0; }

private:
    MemoryFile file_;
    OggVorbis_File vf_{};
    bool opened_ = false;
};

// --- libmpg123: MP3.

ssize_t mpgRead(void* u, void* to, size_t n) { return static_cast<ssize_t>(static_cast<MemoryFile*>(u)->read(to, n)); }
off_t mpgSeek(void* u, off_t offset, int whence) { return static_cast<off_t>(static_cast<MemoryFile*>(u)->seek(offset, whence)); }

class Mp3Decoder : public Decoder {
public:
    explicit Mp3Decoder(MemoryFile m) : file_(std::move(m)) {}
    ~Mp3Decoder() override {
        if (mh_) {
            mpg123_close(mh_);
            mpg123_delete(mh_);
        }
    }
    bool open(std::string& error) {
        // mpg123_init runs once per process, guarded by call_once across threads, before any
        // handle is made.
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = 0;
        mh_ = mpg123_new(nullptr, &err);
        if (!mh_) {
            error = "the MP3 decoder cannot start";
            return false;
        }
        // MPG123_QUIET keeps the library from printing its own messages.
        mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears every output format; the loop then allows each rate the library supports, in mono
        // or stereo, as 32-bit float. Output is therefore always float at the file's own rate, and
        // the Converter does any resampling.
        mpg123_format_none(mh_);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i) mpg123_format(mh_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        long r = 0;
        int ch = 0, enc = 0;
        // The reader callbacks must be installed before mpg123_open_handle passes &file_ to them;
        // getformat then yields the stream's rate and channel count.
        if (mpg123_replace_reader_handle(mh_, mpgRead, mpgSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(mh_, &file_) != MPG123_OK || mpg123_getformat(mh_, &r, &ch, &enc) != MPG123_OK ||
            !plausible(ch, r)) {
            error = "not a readable MP3 stream";
            return false;
        }
        channels = ch;
        rate = static_cast<int>(r);
        // mpg123_length counts samples per channel, which are frames, and is negative when the
        // length is unknown.
        off_t total = mpg123_length(mh_);
        frames = total < 0 ? -1 : total;
        return true;
    }
    int read(float* out, int n) override {
        // mpg123_read works in bytes: 1024 stereo frames want 1024 × 2 × 4 = 8192 bytes.
        size_t want = static_cast<size_t>(n) * static_cast<size_t>(channels) * sizeof(float);
        size_t got = 0;
        unsigned char* to = reinterpret_cast<unsigned char*>(out);
        while (got < want) {
            size_t done = 0;
            int rc = mpg123_read(mh_, to + got, want - got, &done);
            got += done;
            // MPG123_NEW_FORMAT is not an error; reading goes on.
            if (rc == MPG123_NEW_FORMAT) continue;
            // Any other code, or a read that yields nothing, ends the call with what was gathered.
            if (rc != MPG123_OK || done == 0) break;
        }
        // Turns bytes back into whole frames, dropping any partial frame.
        return static_cast<int>(got / (static_cast<size_t>(channels) * sizeof(float)));
    }
    // mpg123_seek takes a sample offset, which is a frame index here, and returns a negative value
    // on error.
    bool seek(int64_t frame) override { return mpg123_seek(mh_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

private:
    MemoryFile file_;
    mpg123_handle* mh_ = nullptr;
};

std::unique_ptr<Decoder> openDecoder(MemoryFile m, std::string& error) {
    // Chooses by content: Ogg and MP3 go to their own libraries and MIDI is refused here. WAV,
    // FLAC and unrecognized bytes all go to libsndfile, which decides for itself whether it can
    // read them.
    switch (sniffSoundFormat({m.data, m.size})) {
    case SoundFormat::Ogg: {
        auto d = std::make_unique<VorbisDecoder>(std::move(m));
        if (d->open(error)) return d;
        return nullptr;
    }
    case SoundFormat::Mp3: {
        auto d = std::make_unique<Mp3Decoder>(std::move(m));
        if (d->open(error)) return d;
        return nullptr;
    }
    case SoundFormat::Midi:
        error = "a MIDI sequence is no wave sound";
        return nullptr;
    default: {
        auto d = std::make_unique<SndfileDecoder>(std::move(m));
        if (d->open(error)) return d;
        return nullptr;
    }
    }
}

// Any decoder's output as stereo 44.1 kHz: mono is doubled, channels past the second are dropped,
// other rates are resampled linearly.
class Converter : public AudioStream {
public:
    // step_ counts source frames per output frame: 22050 Hz gives 0.5, and 48000 Hz gives about
    // 1.088.
    Converter(std::unique_ptr<Decoder> d, bool loop, int64_t loopFrame)
        : d_(std::move(d)), loop_(loop), loopFrame_(loopFrame), step_(static_cast<double>(d_->rate) / kMixRate) {}

    int read(float* out, int frames) override {
        // At 44.1 kHz, frames pass straight through and the interpolation state is never touched.
        if (d_->rate == kMixRate) return readSource(out, frames);
        // The first call loads the first two source frames as the ends of the interpolation span.
        // A one-frame sound uses its frame for both ends, and an empty one ends at once.
        if (!primed_) {
            primed_ = true;
            if (readSource(prev_, 1) == 0) ended_ = true;
            else if (readSource(cur_, 1) == 0) cur_[0] = prev_[0], cur_[1] = prev_[1];
        }
        int i = 0;
        for (; i < frames && !ended_; ++i) {
            float t = static_cast<float>(frac_);
            // Blends prev_ and cur_ linearly at frac_. At 22050 Hz (step 0.5), each source frame
            // yields two output frames, at t = 0 and t = 0.5.
            out[2 * i] = prev_[0] + (cur_[0] - prev_[0]) * t;
            out[2 * i + 1] = prev_[1] + (cur_[1] - prev_[1]) * t;
            frac_ += step_;
            // A step above 1 can cross several source frames. At 48000 Hz, frac_ sometimes reaches
            // 2, and two frames are consumed in one output frame.
            while (frac_ >= 1.0 && !ended_) {
                frac_ -= 1.0;
                prev_[0] = cur_[0];
                prev_[1] = cur_[1];
                if (readSource(cur_, 1) == 0) ended_ = true;
            }
        }
        // Returns fewer frames than asked only after the source has ended, as AudioStream
        // requires.
        return i;
    }

    const Decoder& decoder() const { return *d_; }

private:
    // Source frames as stereo, looping when asked; fewer than asked only at the end.
    int readSource(float* out, int frames) {
        int done = 0;
        bool rewound = false;  // a loop that yields nothing ends instead of spinning
        while (done < frames) {
            // in_ holds one chunk of decoded frames and pos_ is how far it has been consumed, so
            // pos_ == have_ means the chunk is used up and must be refilled.
            if (pos_ == have_) {
                in_.resize(static_cast<size_t>(kChunk) * static_cast<size_t>(d_->channels));
                // A negative return from a decoder counts as the end.
                have_ = std::max(0, d_->read(in_.data(), kChunk));
                pos_ = 0;
                if (have_ == 0) {
                    // At the end, a looping stream seeks to loopFrame_ and refills. Without
                    // looping, or when the seek fails, it returns the partial count. The
                    // interpolation above runs on across the seam, since it never sees the rewind.
                    if (!loop_ || rewound || !d_->seek(loopFrame_)) return done;
                    rewound = true;
                    continue;
                }
                rewound = false;
            }
            // Takes no more than what is buffered and what is still asked for.
            int n = std::min(have_ - pos_, frames - done);
            const int ch = d_->channels;
            const float* src = in_.data() + static_cast<size_t>(pos_) * ch;
            float* dst = out + 2 * done;
            // Stereo is copied as is; mono puts channel 0 on both sides, and three or more
            // channels keep the first two.
            if (ch == 2) {
                std::memcpy(dst, src, sizeof(float) * 2 * static_cast<size_t>(n));
            } else {
                for (int f = 0; f < n; ++f) {
                    dst[2 * f] = src[f * ch];
                    dst[2 * f + 1] = src[f * ch + (ch > 1 ? 1 : 0)];
                }
            }
            pos_ += n;
            done += n;
        }
        return done;
    }

    // Frames per decoder read; in_ grows to kChunk × channels floats.
    static constexpr int kChunk = 4096;
    std::unique_ptr<Decoder> d_;
    bool loop_;
    int64_t loopFrame_;
    // Fixed at construction from the decoder's rate.
    double step_;
    double frac_ = 0.0;  // where the next output frame falls between prev_ and cur_
    bool primed_ = false, ended_ = false;
    float prev_[2] = {0, 0}, cur_[2] = {0, 0};
    std::vector<float> in_;
    // have_ frames are decoded in in_, and pos_ of them are already handed out.
    int have_ = 0, pos_ = 0;
};

int16_t toSample(float v) {
    // Floats in −1..1 become −32767..32767; nearbyint rounds by the current rounding mode, and the
    // clamp bounds any overshoot before the cast.
    float s = std::nearbyint(v * 32767.0f);
    return static_cast<int16_t>(std::clamp(s, -32768.0f, 32767.0f));
}

}  // namespace

SoundFormat sniffSoundFormat(std::span<const char> b) {
    // Checks the length first, so bytes shorter than a magic never match and are never read past
    // their end.
    auto starts = [&](const char* magic, size_t at = 0) {
        size_t n = std::strlen(magic);
        return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
    };
    // WAV is a RIFF file whose form type at offset 8 is WAVE; other RIFF files fall through.
    if (starts("RIFF") && starts("WAVE", 8)) return SoundFormat::Wav;
    if (starts("fLaC")) return SoundFormat::Flac;
    if (starts("OggS")) return SoundFormat::Ogg;
    if (starts("MThd")) return SoundFormat::Midi;
    // An ID3 tag in front of MP3 frames.
    if (starts("ID3")) return SoundFormat::Mp3;
    // Otherwise, an MP3 frame header with no tag: the 11-bit frame sync of all ones across the
    // first two bytes.
    if (b.size() >= 2 && static_cast<uint8_t>(b[0]) == 0xff && (static_cast<uint8_t>(b[1]) & 0xe0) == 0xe0)
        return SoundFormat::Mp3;
    return SoundFormat::Unknown;
}

bool decodeWhole(std::span<const char> bytes, Pcm& out, std::string& error) {
    // Cleared first, so out holds no samples after any failure.
    out.samples.clear();
    MemoryFile m;
    m.data = bytes.data();
    m.size = bytes.size();
    // m.keep stays empty: the bytes are borrowed and need to outlive only this call.
    std::unique_ptr<Decoder> d = openDecoder(std::move(m), error);
    if (!d) return false;
    if (d->frames > 0) {
        // Output bytes for the claimed length are the frames rescaled to 44.1 kHz times 4 bytes
        // per stereo 16-bit frame. For example, 480000 frames at 48000 Hz give 441000 frames, or
        // 1764000 bytes.
        double bytesOut = static_cast<double>(d->frames) * kMixRate / d->rate * 4.0;
        if (bytesOut > static_cast<double>(maxDecodedBytes)) {
            error = "the sound claims to last longer than a channel can hold";
            return false;
        }
        // Reserve for what the file claims only up to what its bytes could plausibly hold, so a
        // header that lies about its length allocates nothing it does not fill.
        size_t reserve = static_cast<size_t>(bytesOut);
        // The cap is 16 output bytes per input byte plus 1 MiB. A 100 KiB file may reserve up to
        // 2686976 bytes; if it claims more, it reserves nothing and grows as it decodes.
        if (reserve > bytes.size() * 16 + (size_t{1} << 20)) reserve = 0;
        claimMemory(reserve);
        // reserve counts bytes and each sample is 2 bytes, hence the half.
        out.samples.reserve(reserve / 2);
    }
    // No looping and loop frame 0: the Converter simply runs to the end.
    Converter c(std::move(d), false, 0);
    std::vector<float> buf(2 * 4096);
    for (;;) {
        // Up to 4096 stereo frames per pass, into the 8192-float buffer.
        int n = c.read(buf.data(), 4096);
        if (n <= 0) break;
        // Checks the size after this pass, in bytes, before pushing anything; on refusal nothing
        // partial is left in out.
        if ((out.samples.size() + 2 * static_cast<size_t>(n)) * 2 > maxDecodedBytes) {
            error = "the sound lasts longer than a channel can hold";
            out.samples.clear();
            return false;
        }
        if (out.samples.size() + 2 * static_cast<size_t>(n) > out.samples.capacity())
            claimMemory(out.samples.size() * 2 * 2);  // the vector doubles
        for (int i = 0; i < 2 * n; ++i) out.samples.push_back(toSample(buf[static_cast<size_t>(i)]));
    }
    return true;
}

std::unique_ptr<AudioStream> openSoundStream(std::shared_ptr<const std::vector<char>> bytes, bool loop,
                                             double loopStartSeconds, std::string& error) {
    MemoryFile m;
    m.data = bytes->data();
    m.size = bytes->size();
    // keep shares ownership of the bytes, so data stays valid for as long as the returned stream
    // lives.
    m.keep = std::move(bytes);
    std::unique_ptr<Decoder> d = openDecoder(std::move(m), error);
    if (!d) return nullptr;
    int64_t loopFrame = 0;
    // A non-positive, NaN or infinite start leaves the loop at frame 0.
    if (loopStartSeconds > 0 && std::isfinite(loopStartSeconds))
        loopFrame = static_cast<int64_t>(std::min(loopStartSeconds * d->rate, 9e15));
    // A loop start at or past the claimed length falls back to 0. With an unknown length the start
    // is kept, and a rewind that then fails or yields nothing ends the stream.
    if (d->frames > 0 && loopFrame >= d->frames) loopFrame = 0;
    return std::make_unique<Converter>(std::move(d), loop, loopFrame);
}
