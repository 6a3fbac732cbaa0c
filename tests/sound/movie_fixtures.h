// Movies made by the tests themselves with FFmpeg's encoders: MPEG-1 video and MP2 sound in an
// MPEG program stream, a run of solid-coloured pictures with a steady tone.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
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
    double toneAmplitude = 0.5;  // 0: no sound stream at all
    std::string format = "mpeg";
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

}  // namespace movie_detail

// The movie's bytes; empty when the encoders are missing.
inline std::string makeMovie(const MovieSpecForTest& spec) {
    using namespace movie_detail;
    char path[] = "/tmp/velmora-movie-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, spec.format.c_str(), path) < 0) return "";
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!vcodec || !acodec) return "";
    AVStream* vs = avformat_new_stream(oc, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(vcodec);
    vc->width = spec.width;
    vc->height = spec.height;
    vc->time_base = {1, spec.fps};
    vc->framerate = {spec.fps, 1};
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->gop_size = 10;
    vc->max_b_frames = 0;
    vc->bit_rate = 2000000;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER) vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    avcodec_open2(vc, vcodec, nullptr);
    avcodec_parameters_from_context(vs->codecpar, vc);
    vs->time_base = vc->time_base;
    AVStream* as = nullptr;
    AVCodecContext* ac = nullptr;
    if (spec.toneAmplitude > 0) {
        as = avformat_new_stream(oc, nullptr);
        ac = avcodec_alloc_context3(acodec);
        ac->sample_fmt = AV_SAMPLE_FMT_S16;
        ac->sample_rate = 44100;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&ac->ch_layout, &stereo);
        ac->bit_rate = 192000;
        ac->time_base = {1, 44100};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        avcodec_open2(ac, acodec, nullptr);
        avcodec_parameters_from_context(as->codecpar, ac);
        as->time_base = ac->time_base;
    }
    if (!(oc->oformat->flags & AVFMT_NOFILE)) avio_open(&oc->pb, path, AVIO_FLAG_WRITE);
    if (avformat_write_header(oc, nullptr) < 0) return "";

    int total = 0;
    for (const MovieScene& s : spec.scenes) total += s.frames;
    AVFrame* vf = av_frame_alloc();
    vf->format = vc->pix_fmt;
    vf->width = vc->width;
    vf->height = vc->height;
    av_frame_get_buffer(vf, 0);
    AVFrame* af = nullptr;
    if (ac) {
        af = av_frame_alloc();
        af->format = ac->sample_fmt;
        af->nb_samples = ac->frame_size;
        av_channel_layout_copy(&af->ch_layout, &ac->ch_layout);
        af->sample_rate = 44100;
        av_frame_get_buffer(af, 0);
    }
    const int64_t audioEnd = static_cast<int64_t>(total) * 44100 / spec.fps;
    int64_t samples = 0;
    int frame = 0;
    for (const MovieScene& s : spec.scenes) {
        const int y = static_cast<int>(16 + 0.257 * s.red + 0.504 * s.green + 0.098 * s.blue);
        const int u = static_cast<int>(128 - 0.148 * s.red - 0.291 * s.green + 0.439 * s.blue);
        const int v = static_cast<int>(128 + 0.439 * s.red - 0.368 * s.green - 0.071 * s.blue);
        for (int i = 0; i < s.frames; ++i, ++frame) {
            av_frame_make_writable(vf);
            for (int row = 0; row < vc->height; ++row) std::fill_n(vf->data[0] + row * vf->linesize[0], vc->width, y);
            for (int row = 0; row < vc->height / 2; ++row) {
                std::fill_n(vf->data[1] + row * vf->linesize[1], vc->width / 2, u);
                std::fill_n(vf->data[2] + row * vf->linesize[2], vc->width / 2, v);
            }
            vf->pts = frame;
            encodeInto(oc, vs, vc, vf);
            // The sound up to the end of this picture.
            const int64_t until = static_cast<int64_t>(frame + 1) * 44100 / spec.fps;
            while (ac && samples < until && samples < audioEnd) {
                av_frame_make_writable(af);
                auto* d = reinterpret_cast<int16_t*>(af->data[0]);
                for (int k = 0; k < af->nb_samples; ++k) {
                    int16_t val = static_cast<int16_t>(spec.toneAmplitude * 32767 * std::sin(2 * M_PI * 440.0 * (samples + k) / 44100));
                    d[2 * k] = d[2 * k + 1] = val;
                }
                af->pts = samples;
                encodeInto(oc, as, ac, af);
                samples += af->nb_samples;
            }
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

// One colour for `frames` pictures at 25 a second with the tone.
inline std::string solidMovie(int red, int green, int blue, int frames) {
    MovieSpecForTest s;
    s.scenes = {{red, green, blue, frames}};
    return makeMovie(s);
}
