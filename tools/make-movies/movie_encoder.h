// Movies made with FFmpeg's encoders, for the tests, the benchmark, the fuzz seeds and the demo's
// opening: pictures painted frame by frame (or runs of solid colour) with a steady tone, in MPEG-1
// and MP2 in an MPEG program stream unless the description asks for another container or codecs.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// A run of pictures of one colour.
struct MovieScene {
    int red, green, blue;
    int frames;
};

struct MovieSpecForTest {
    int width = 160, height = 120, fps = 25;
    std::vector<MovieScene> scenes;
    // When set, paints picture `frame` of `frames` as RGB rows (width * 3 bytes each) instead of the scenes.
    std::function<void(int frame, std::vector<uint8_t>& rgb)> paint;
    int frames = 0;                  // with `paint`
    double toneAmplitude = 0.5;      // 0: no sound stream at all
    double toneHz = 440;
    // When set, the sound at `seconds` (-1 to 1) instead of the tone (still scaled by toneAmplitude).
    std::function<double(double seconds)> sound;
    std::string format = "mpeg";
    AVCodecID video = AV_CODEC_ID_MPEG1VIDEO;
    AVCodecID audio = AV_CODEC_ID_MP2;
    int64_t videoBitRate = 2000000, audioBitRate = 192000;
    int audioRate = 44100, audioChannels = 2;
    int gop = 10;
    // Pictures from `jumpAt` on come `jumpFrames` frames later than their place (a gap in the times).
    int jumpAt = -1, jumpFrames = 0;
};

namespace movie_detail {

inline bool encodeInto(AVFormatContext* oc, AVStream* st, AVCodecContext* c, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    AVPacket* p = av_packet_alloc();
    bool ok = true;
    for (;;) {
        int r = avcodec_receive_packet(c, p);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            ok = false;
            break;
        }
        av_packet_rescale_ts(p, c->time_base, st->time_base);
        p->stream_index = st->index;
        if (av_interleaved_write_frame(oc, p) < 0) ok = false;
    }
    av_packet_free(&p);
    return ok;
}

// Fills the YUV 4:2:0 picture from RGB rows (BT.601, studio range).
inline void rgbToYuv(const std::vector<uint8_t>& rgb, int w, int h, AVFrame* f) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(16 + 0.257 * p[0] + 0.504 * p[1] + 0.098 * p[2]);
            if (y % 2 == 0 && x % 2 == 0) {
                f->data[1][y / 2 * f->linesize[1] + x / 2] = static_cast<uint8_t>(128 - 0.148 * p[0] - 0.291 * p[1] + 0.439 * p[2]);
                f->data[2][y / 2 * f->linesize[2] + x / 2] = static_cast<uint8_t>(128 + 0.439 * p[0] - 0.368 * p[1] - 0.071 * p[2]);
            }
        }
}

}  // namespace movie_detail

// The movie's bytes; empty when the encoders are missing or refuse what is asked.
inline std::string makeMovie(const MovieSpecForTest& spec) {
    using namespace movie_detail;
    av_log_set_level(AV_LOG_ERROR);  // not the muxer's advice on buffer sizes
    char path[] = "/tmp/velmora-movie-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, spec.format.c_str(), path) < 0) return "";
    const AVCodec* vcodec = avcodec_find_encoder(spec.video);
    const AVCodec* acodec = avcodec_find_encoder(spec.audio);
    if (!vcodec || !acodec) return "";
    AVStream* vs = avformat_new_stream(oc, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(vcodec);
    vc->width = spec.width;
    vc->height = spec.height;
    vc->time_base = {1, spec.fps};
    vc->framerate = {spec.fps, 1};
    vc->pix_fmt = spec.video == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    vc->gop_size = spec.gop;
    vc->max_b_frames = 0;
    vc->bit_rate = spec.videoBitRate;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(vc, vcodec, nullptr) < 0) return "";
    avcodec_parameters_from_context(vs->codecpar, vc);
    vs->time_base = vc->time_base;
    AVStream* as = nullptr;
    AVCodecContext* ac = nullptr;
    if (spec.toneAmplitude > 0) {
        as = avformat_new_stream(oc, nullptr);
        ac = avcodec_alloc_context3(acodec);
        ac->sample_fmt = AV_SAMPLE_FMT_S16;
        ac->sample_rate = spec.audioRate;
        av_channel_layout_default(&ac->ch_layout, spec.audioChannels);
        ac->bit_rate = spec.audioBitRate;
        ac->time_base = {1, spec.audioRate};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(ac, acodec, nullptr) < 0) return "";
        avcodec_parameters_from_context(as->codecpar, ac);
        as->time_base = ac->time_base;
    }
    if (!(oc->oformat->flags & AVFMT_NOFILE)) avio_open(&oc->pb, path, AVIO_FLAG_WRITE);
    if (avformat_write_header(oc, nullptr) < 0) return "";

    int total = spec.frames;
    if (!spec.paint) {
        total = 0;
        for (const MovieScene& s : spec.scenes) total += s.frames;
    }
    AVFrame* vf = av_frame_alloc();
    vf->format = vc->pix_fmt;
    vf->width = vc->width;
    vf->height = vc->height;
    av_frame_get_buffer(vf, 0);
    AVFrame* af = nullptr;
    const int audioFrame = ac && ac->frame_size > 0 ? ac->frame_size : 1152;
    if (ac) {
        af = av_frame_alloc();
        af->format = ac->sample_fmt;
        af->nb_samples = audioFrame;
        av_channel_layout_copy(&af->ch_layout, &ac->ch_layout);
        af->sample_rate = spec.audioRate;
        av_frame_get_buffer(af, 0);
    }
    const int64_t audioEnd = static_cast<int64_t>(total) * spec.audioRate / spec.fps;
    int64_t samples = 0;
    std::vector<uint8_t> rgb(static_cast<size_t>(spec.width) * spec.height * 3);
    size_t scene = 0;
    int inScene = 0;
    for (int frame = 0; frame < total; ++frame) {
        if (spec.paint) {
            spec.paint(frame, rgb);
        } else {
            while (inScene >= spec.scenes[scene].frames) ++scene, inScene = 0;
            const MovieScene& s = spec.scenes[scene];
            for (size_t i = 0; i < rgb.size(); i += 3)
                rgb[i] = static_cast<uint8_t>(s.red), rgb[i + 1] = static_cast<uint8_t>(s.green), rgb[i + 2] = static_cast<uint8_t>(s.blue);
            ++inScene;
        }
        av_frame_make_writable(vf);
        rgbToYuv(rgb, spec.width, spec.height, vf);
        vf->pts = frame + (spec.jumpAt >= 0 && frame >= spec.jumpAt ? spec.jumpFrames : 0);
        encodeInto(oc, vs, vc, vf);
        // The sound up to the end of this picture.
        const int64_t until = static_cast<int64_t>(frame + 1) * spec.audioRate / spec.fps;
        while (ac && samples < until && samples < audioEnd) {
            av_frame_make_writable(af);
            auto* d = reinterpret_cast<int16_t*>(af->data[0]);
            for (int k = 0; k < af->nb_samples; ++k) {
                const double t = static_cast<double>(samples + k) / spec.audioRate;
                const double wave = spec.sound ? spec.sound(t) : std::sin(2 * M_PI * spec.toneHz * t);
                int16_t val = static_cast<int16_t>(spec.toneAmplitude * 32767 * std::clamp(wave, -1.0, 1.0));
                for (int c = 0; c < spec.audioChannels; ++c) d[spec.audioChannels * k + c] = val;
            }
            af->pts = samples;
            encodeInto(oc, as, ac, af);
            samples += af->nb_samples;
        }
    }
    encodeInto(oc, vs, vc, nullptr);
    if (ac) encodeInto(oc, as, ac, nullptr);
    av_write_trailer(oc);
    av_frame_free(&vf);
    av_frame_free(&af);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    if (!(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
    avformat_free_context(oc);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return bytes;
}
