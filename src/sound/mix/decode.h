// Sound decoders: WAV (PCM and the compressed encodings libsndfile reads), FLAC, Ogg Vorbis and MP3,
// from bytes in memory. Everything comes out as the mixer's own format: stereo 44.1 kHz, read either
// whole (a wave channel holds its whole sound) or as a stream decoded while it plays (music).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

constexpr int kMixRate = 44100;

// A whole decoded sound: interleaved stereo 16-bit frames at 44.1 kHz.
struct Pcm {
    std::vector<int16_t> samples;
    size_t frames() const { return samples.size() / 2; }
};

enum class SoundFormat { Unknown, Wav, Flac, Ogg, Mp3, Midi };

// The format by the file's first bytes (names lie: games rename files).
SoundFormat sniffSoundFormat(std::span<const char> bytes);

// The longest sound a channel holds decoded (bytes of Pcm): a file that claims more is refused
// before anything is allocated.
constexpr size_t maxDecodedBytes = size_t{1} << 30;

// Decodes a whole sound. False, with a message in English for the log, when the bytes are no sound
// this engine reads, are broken, or decode to more than maxDecodedBytes.
bool decodeWhole(std::span<const char> bytes, Pcm& out, std::string& error);

// Stereo 44.1 kHz float frames, decoded as they are read.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Writes up to `frames` interleaved stereo frames to `out`; fewer only at the end of the sound.
    virtual int read(float* out, int frames) = 0;
};

// A stream over a sound file held in memory. `loop`: at the end, go on from `loopStartSeconds`.
std::unique_ptr<AudioStream> openSoundStream(std::shared_ptr<const std::vector<char>> bytes, bool loop,
                                             double loopStartSeconds, std::string& error);
