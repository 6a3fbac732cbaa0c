// The FFmpeg side of movies. A file in memory is read through a custom I/O context; a file on disk
// by its path. Every failure of the library becomes an empty result, never a crash.
#include "sound/mix/movie_decode.h"

#include "sound/mix/picture_convert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The longest a picture may stay before the next one; a longer gap in the times is broken data.
constexpr double kMaxStillSeconds = 60;

struct MemoryReader {
    std::shared_ptr<const std::vector<char>> bytes;
    int64_t pos = 0;
};

int memoryRead(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<MemoryReader*>(opaque);
    int64_t left = static_cast<int64_t>(m->bytes->size()) - m->pos;
    if (left <= 0) return AVERROR_EOF;
    int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buf, m->bytes->data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

int64_t memorySeek(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryReader*>(opaque);
    const int64_t size = static_cast<int64_t>(m->bytes->size());
    if (whence & AVSEEK_SIZE) return size;
    int64_t base = (whence & 3) == SEEK_CUR ? m->pos : (whence & 3) == SEEK_END ? size : 0;
    int64_t to = base + offset;
    if (to < 0 || to > size) return -1;
    m->pos = to;
    return to;
}

bool givesFloat(const AVCodec* c) {
    for (const AVSampleFormat* f = c->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_FLTP) return true;
    return false;
}

// The mixer works in floating point: where the library's first decoder for a sound codec gives
// 16-bit samples and another of its own gives floating point (MPEG audio layers I and II), the
// latter, which skips a rounding to 16 bits the mixer would only undo, and decodes in half the time.
const AVCodec* floatDecoderFor(const AVCodec* dec) {
    if (givesFloat(dec)) return dec;
    void* it = nullptr;
    while (const AVCodec* c = av_codec_iterate(&it))
        if (c->id == dec->id && av_codec_is_decoder(c) && !c->wrapper_name &&
            !(c->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && givesFloat(c))
            return c;
    return dec;
}

// One open file with the decoder of one of its streams.
struct Demuxer {
    AVFormatContext* fmt = nullptr;
    AVIOContext* io = nullptr;
    MemoryReader reader;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    int streamId = 0;  // the stream's own number in the file, which names the same stream on every read
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool drained = false;  // the end of the file was sent to the decoder

    ~Demuxer() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Opens the file; with `format` (what an earlier look at the same file found) without probing
    // for it again.
    bool openFile(const MovieInput& in, const AVInputFormat* format, std::string& error) {
        // Broken files are the game's problem, told once by the caller, not line by line by FFmpeg.
        av_log_set_level(AV_LOG_QUIET);
        fmt = avformat_alloc_context();
        if (!fmt) return fail(error, "out of memory");
        if (in.bytes) {
            reader.bytes = in.bytes;
            const int size = 32768;
            auto* buffer = static_cast<uint8_t*>(av_malloc(size));
            if (!buffer) return fail(error, "out of memory");
            io = avio_alloc_context(buffer, size, 0, &reader, memoryRead, nullptr, memorySeek);
            if (!io) {
                av_free(buffer);
                return fail(error, "out of memory");
            }
            fmt->pb = io;
        }
        if (avformat_open_input(&fmt, in.bytes ? nullptr : in.path.c_str(), format, nullptr) < 0)
            return fail(error, "not a movie file this engine reads");
        return true;
    }

    // Opens the file and looks at its streams, then the decoder of the best stream of `type`.
    bool open(const MovieInput& in, AVMediaType type, std::string& error) {
        if (!openFile(in, nullptr, error)) return false;
        if (avformat_find_stream_info(fmt, nullptr) < 0) return fail(error, "the movie's streams cannot be read");
        const AVCodec* dec = nullptr;
        stream = av_find_best_stream(fmt, type, -1, -1, &dec, 0);
        if (stream < 0 || !dec) return fail(error, type == AVMEDIA_TYPE_VIDEO ? "no video stream" : "no sound stream");
        streamId = fmt->streams[stream]->id;
        return openDecoder(dec, fmt->streams[stream]->codecpar, error);
    }

    // Opens the file again for a stream an earlier look at it found: at `index` with `id`, whose
    // codec has `par`. Without looking at every stream again, which decodes some of each.
    bool reopen(const MovieInput& in, const AVInputFormat* format, int index, int id, const AVCodec* dec,
                const AVCodecParameters* par, std::string& error) {
        if (!openFile(in, format, error)) return false;
        stream = index;
        streamId = id;
        return openDecoder(dec, par, error);
    }

    bool openDecoder(const AVCodec* dec, const AVCodecParameters* par, std::string& error) {
        // Picture and sound each read the file on their own: each reader skips the other's packets
        // unread instead of copying and parsing them only to drop them (streams a file only shows
        // as it is read are skipped from their first packet on).
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) dec = floatDecoderFor(dec);
        codec = avcodec_alloc_context3(dec);
        if (!codec || avcodec_parameters_to_context(codec, par) < 0) return fail(error, "the stream's codec cannot be set up");
        codec->thread_count = 1;
        if (avcodec_open2(codec, dec, nullptr) < 0) return fail(error, "the stream's codec cannot be opened");
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) return fail(error, "out of memory");
        return true;
    }

    static bool fail(std::string& error, const char* why) {
        error = why;
        return false;
    }

    // The next decoded frame of the stream into `frame`; false at the end or on a broken stream.
    bool nextFrame() {
        for (int guard = 0; guard < 1 << 20; ++guard) {
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) return true;
            if (r != AVERROR(EAGAIN)) return false;  // the end, or an error
            if (drained) return false;
            r = av_read_frame(fmt, packet);
            if (r < 0) {
                drained = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index != stream) {
                fmt->streams[packet->stream_index]->discard = AVDISCARD_ALL;
            } else if (fmt->streams[stream]->id != streamId) {
                av_packet_unref(packet);
                return false;  // not the stream it was on the first read: a file that changed
            } else {
                int s = avcodec_send_packet(codec, packet);
                if (s < 0 && s != AVERROR(EAGAIN) && s != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet);
                    return false;
                }
            }
            av_packet_unref(packet);
        }
        return false;
    }

    bool rewind() {
        if (av_seek_frame(fmt, stream, fmt->streams[stream]->start_time == AV_NOPTS_VALUE ? 0 : fmt->streams[stream]->start_time,
                          AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(fmt, -1, INT64_MIN, 0, INT64_MAX, 0) < 0)
            return false;
        avcodec_flush_buffers(codec);
        drained = false;
        return true;
    }
};

}  // namespace

// The sound stream as the picture's reader found it when it looked at the file's streams: enough
// for the sound's reader to open the file without looking again.
struct KnownSound {
    const AVInputFormat* format = nullptr;
    int index = -1, id = 0;
    const AVCodec* decoder = nullptr;
    AVCodecParameters* par = nullptr;
    KnownSound() = default;
    KnownSound(const KnownSound&) = delete;
    KnownSound& operator=(const KnownSound&) = delete;
    ~KnownSound() { avcodec_parameters_free(&par); }
};

// The video decoder runs one picture ahead of the picture shown, so the player knows whether the
// next picture is due as well (then this one is late and is skipped).
struct MovieVideoImpl {
    MovieInput input;
    Demuxer d;
    KnownSound sound;
    SwsContext* sws = nullptr;
    AVFrame* current = av_frame_alloc();
    AVFrame* ahead = av_frame_alloc();
    double seconds = 0;       // the current picture's time
    double aheadSeconds = 0;  // the next picture's time
    bool haveCurrent = false, haveAhead = false, primed = false;
    double lastTime = 0;      // the time given to the picture decoded last
    int64_t firstPts = AV_NOPTS_VALUE;
    double skipped = 0;       // seconds cut out of broken gaps in the pictures' times
    ~MovieVideoImpl() {
        sws_freeContext(sws);
        av_frame_free(&current);
        av_frame_free(&ahead);
    }

    // How long one picture lasts by the stream's own frame rate, between a millisecond and a second.
    double frameStep() const {
        AVRational rate = d.fmt->streams[d.stream]->avg_frame_rate;
        return rate.num > 0 && rate.den > 0 ? std::clamp(av_q2d(av_inv_q(rate)), 0.001, 1.0) : 1.0 / 30;
    }

    // Decodes the next picture into `to` with its time; false at the end (a broken stream ends it too).
    bool decode(AVFrame* to, double& time) {
        if (!current || !ahead || !d.nextFrame()) return false;
        AVFrame* f = d.frame;
        // A frame whose size differs from the stream's is refused like a broken stream.
        if (f->width <= 0 || f->height <= 0 || f->width > kMaxMovieSide || f->height > kMaxMovieSide) return false;
        // A picture without a time, or with one that makes no sense, comes one frame after the last.
        // One held for more than a minute is a broken time, not a still: the player would wait for it
        // with the game held; it too comes one frame after the last, and the times after it keep
        // their distance to it.
        const double before = lastTime;
        double t = 0, raw = 0;
        const int64_t pts = f->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            if (firstPts == AV_NOPTS_VALUE) firstPts = pts;
            raw = (static_cast<double>(pts) - static_cast<double>(firstPts)) * av_q2d(d.fmt->streams[d.stream]->time_base);
            t = raw - skipped;
        }
        if (pts == AV_NOPTS_VALUE || !std::isfinite(t) || t - before > kMaxStillSeconds) {
            t = before + frameStep();
            if (pts != AV_NOPTS_VALUE && std::isfinite(raw)) skipped = raw - t;
        }
        lastTime = time = t;
        av_frame_unref(to);
        av_frame_move_ref(to, f);
        return true;
    }
};

MovieVideo::MovieVideo(std::unique_ptr<MovieVideoImpl> impl) : impl_(std::move(impl)) {}
MovieVideo::~MovieVideo() = default;

std::unique_ptr<MovieVideo> MovieVideo::open(const MovieInput& in, std::string& error) {
    auto impl = std::make_unique<MovieVideoImpl>();
    if (!impl->current || !impl->ahead) {
        error = "out of memory";
        return nullptr;
    }
    if (!impl->d.open(in, AVMEDIA_TYPE_VIDEO, error)) return nullptr;
    impl->input = in;
    // The sound stream the sound's reader would choose on its own.
    KnownSound& k = impl->sound;
    const AVFormatContext* fmt = impl->d.fmt;
    k.index = av_find_best_stream(impl->d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &k.decoder, 0);
    if (k.index >= 0 && k.decoder) {
        k.format = fmt->iformat;
        k.id = fmt->streams[k.index]->id;
        k.par = avcodec_parameters_alloc();
        if (!k.par || avcodec_parameters_copy(k.par, fmt->streams[k.index]->codecpar) < 0) k.index = -1;
    } else {
        k.index = -1;
    }
    const AVCodecContext* c = impl->d.codec;
    if (c->width <= 0 || c->height <= 0 || c->width > kMaxMovieSide || c->height > kMaxMovieSide) {
        error = "the video's picture size is out of range";
        return nullptr;
    }
    return std::unique_ptr<MovieVideo>(new MovieVideo(std::move(impl)));
}

int MovieVideo::width() const { return impl_->d.codec->width; }
int MovieVideo::height() const { return impl_->d.codec->height; }
double MovieVideo::seconds() const { return impl_->seconds; }
double MovieVideo::frameSeconds() const { return impl_->frameStep(); }

double MovieVideo::followingSeconds() const {
    return impl_->haveAhead ? impl_->aheadSeconds : std::numeric_limits<double>::infinity();
}

bool MovieVideo::next() {
    MovieVideoImpl& m = *impl_;
    if (!m.primed) {
        m.haveAhead = m.decode(m.ahead, m.aheadSeconds);
        m.primed = true;
    }
    if (!m.haveAhead) return false;
    std::swap(m.current, m.ahead);
    m.seconds = m.aheadSeconds;
    m.haveCurrent = true;
    m.haveAhead = m.decode(m.ahead, m.aheadSeconds);
    return true;
}

void MovieVideo::convert(uint8_t* dst, int stride, int w, int h) {
    MovieVideoImpl& m = *impl_;
    if (!m.haveCurrent || w <= 0 || h <= 0) return;
    AVFrame* f = m.current;
    // A picture shown at its own size takes the direct converter, when the processor has it.
    if (f->format == AV_PIX_FMT_YUV420P && w == f->width && h == f->height) {
        const YuvPicture p{{f->data[0], f->data[1], f->data[2]}, {f->linesize[0], f->linesize[1], f->linesize[2]}, w, h};
        if (convertYuv420ToBgr(p, dst, stride)) return;
    }
    m.sws = sws_getCachedContext(m.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                 AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.sws) return;
    uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(m.sws, f->data, f->linesize, 0, f->height, planes, strides);
}

bool MovieVideo::rewind() {
    MovieVideoImpl& m = *impl_;
    if (!m.d.rewind()) return false;
    m.seconds = m.aheadSeconds = m.lastTime = m.skipped = 0;
    m.firstPts = AV_NOPTS_VALUE;
    m.haveCurrent = m.haveAhead = m.primed = false;
    return true;
}

namespace {

class MovieAudioStream : public AudioStream {
public:
    bool open(const MovieInput& in, bool loop) {
        std::string error;
        loop_ = loop;
        return d_.open(in, AVMEDIA_TYPE_AUDIO, error) && setUpResampler();
    }
    bool reopen(const MovieInput& in, const KnownSound& k) {
        std::string error;
        return d_.reopen(in, k.format, k.index, k.id, k.decoder, k.par, error) && setUpResampler();
    }
    ~MovieAudioStream() override { swr_free(&swr_); }

private:
    bool setUpResampler() {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout inLayout;
        if (d_.codec->ch_layout.nb_channels <= 0 || d_.codec->sample_rate <= 0) return false;
        if (av_channel_layout_copy(&inLayout, &d_.codec->ch_layout) < 0) return false;
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, inLayout.nb_channels);
        int r = swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kMixRate, &inLayout, d_.codec->sample_fmt,
                                    d_.codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        return r >= 0 && swr_init(swr_) >= 0;
    }

public:
    int read(float* out, int frames) override {
        int done = 0;
        while (done < frames) {
            if (pos_ < have_) {
                int n = std::min(frames - done, have_ - pos_);
                std::memcpy(out + done * 2, buf_.data() + pos_ * 2, sizeof(float) * 2 * static_cast<size_t>(n));
                pos_ += n;
                done += n;
                continue;
            }
            if (!refill()) break;
        }
        return done;
    }

private:
    bool refill() {
        pos_ = have_ = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (d_.nextFrame()) {
                AVFrame* f = d_.frame;
                int room = swr_get_out_samples(swr_, f->nb_samples);
                if (room <= 0 || room > (1 << 22)) return false;
                buf_.resize(static_cast<size_t>(room) * 2);
                uint8_t* o[1] = {reinterpret_cast<uint8_t*>(buf_.data())};
                int n = swr_convert(swr_, o, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
                if (n < 0) return false;
                have_ = n;
                return true;
            }
            if (!loop_ || !d_.rewind()) break;
        }
        // The end: what the resampler still holds.
        buf_.resize(4096 * 2);
        uint8_t* o[1] = {reinterpret_cast<uint8_t*>(buf_.data())};
        int n = swr_convert(swr_, o, 4096, nullptr, 0);
        have_ = std::max(n, 0);
        return have_ > 0;
    }

    Demuxer d_;
    SwrContext* swr_ = nullptr;
    std::vector<float> buf_;
    int pos_ = 0, have_ = 0;
    bool loop_ = false;
};

}  // namespace

std::unique_ptr<AudioStream> openMovieAudio(const MovieInput& in, bool loop) {
    auto s = std::make_unique<MovieAudioStream>();
    if (!s->open(in, loop)) return nullptr;
    return s;
}

std::unique_ptr<AudioStream> MovieVideo::openSound() const {
    const KnownSound& k = impl_->sound;
    if (k.index < 0) return nullptr;
    auto s = std::make_unique<MovieAudioStream>();
    if (!s->reopen(impl_->input, k)) return nullptr;
    return s;
}
