/*
 * Plays video files through the FFmpeg libraries: frames are decoded and scaled into RGBA
 * textures, and the sound is decoded whole into a stereo clip. Probing applies the size and length
 * limits, and both frame drawing and sound extraction go through it before decoding. Frame drawing
 * keeps a short list of open decoders, one per target texture with the most recently used in
 * front, so successive frames continue from where decoding stood. Decoders only run forward; an
 * earlier time means starting again from the beginning.
 */
#include "engine/video/FfmpegVideoBackend.h"

#include "engine/core/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace engine {

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// avformat_close_input wants the address of the pointer; clearing the local copy is enough, as the
// owner is letting go of it anyway.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

FormatPtr openFormat(const std::string& path, std::string& error) {
    AVFormatContext* raw = nullptr;
    // Only local files: no protocol other than "file" may be opened through a name.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Only the containers creatives come in; text, playlists and image sequences are no videos here.
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,avi", 0);
    // On failure FFmpeg frees the context itself and leaves `raw` null, so the error path has
    // nothing to close.
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, &options);
    // Opening leaves unconsumed options in the dictionary, so it is freed on success and failure
    // alike.
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot open \"" + path + "\": " + avError(rc);
        return nullptr;
    }
    // Owned from here on, so the early return below closes the file.
    FormatPtr f(raw);
    rc = avformat_find_stream_info(f.get(), nullptr);
    if (rc < 0) {
        error = "no stream information in \"" + path + "\": " + avError(rc);
        return nullptr;
    }
    return f;
}

// Prefers the stream's own length, counted in its time base: 450000 ticks of 1/90000 s are 5 s.
// The container's length, in AV_TIME_BASE units, is the second choice. Zero means unknown, which
// probe refuses.
double lengthOf(const AVFormatContext& f, const AVStream& s) {
    if (s.duration != AV_NOPTS_VALUE && s.duration > 0) return static_cast<double>(s.duration) * av_q2d(s.time_base);
    if (f.duration != AV_NOPTS_VALUE && f.duration > 0) return static_cast<double>(f.duration) / AV_TIME_BASE;
    return 0;
}

} // namespace

// One open file bound to one texture. The raw FFmpeg pointers belong to this struct and are
// released by its destructor.
struct FfmpegVideoBackend::Decoder {
    std::string path;
    FormatPtr format;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    int stream = -1;
    // Serves only as a key to find the decoder again; it is compared, not dereferenced.
    const Texture* target = nullptr;
    // Seconds; -1 means nothing has been decoded since opening or rewinding.
    double frameTime = -1; // time of the frame in `frame`
    bool ended = false;

    // These calls accept null, so a decoder whose open failed halfway can be destroyed too.
    // `format` closes afterwards, when the members are destroyed.
    ~Decoder() {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }

    bool open(const std::string& file) {
        std::string error;
        format = openFormat(file, error);
        if (!format) return false;
        const AVCodec* dec = nullptr;
        stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
        if (stream < 0 || !dec) return false;
        codec = avcodec_alloc_context3(dec);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) return false;
        // Several decoders can be open at once, so each is held to a single thread.
        codec->thread_count = 1;
        if (avcodec_open2(codec, dec, nullptr) < 0) return false;
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        path = file;
        return frame && packet;
    }

    void rewind() {
        av_seek_frame(format.get(), stream, 0, AVSEEK_FLAG_BACKWARD);
        // Drops frames buffered from the old position and ends the drained state; without it a
        // codec that had reached the end would go on reporting the end.
        avcodec_flush_buffers(codec);
        frameTime = -1;
        ended = false;
    }

    // Decodes on until the frame shown at `time`; true when that is a frame not drawn yet.
    bool advanceTo(double time) {
        const AVRational tb = format->streams[stream]->time_base;
        if (time + 1e-6 < frameTime) rewind();
        if (frameTime >= 0 && frameTime + 1e-6 >= time) return false; // still the frame on screen
        bool got = false;
        // Once `ended` is set, a request beyond the last frame skips the loop and returns false,
        // and the texture keeps its picture.
        while (!ended) {
            // Asks for a finished frame first and feeds a packet only when the codec wants input,
            // because one packet may give no frame or several.
            int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                const int64_t pts = frame->best_effort_timestamp;
                // Timestamps are in stream ticks: 45000 at 1/90000 s is 0.5 s. A frame without one
                // is placed 1/30 s after the one before.
                frameTime = pts == AV_NOPTS_VALUE ? frameTime + 1.0 / 30 : static_cast<double>(pts) * av_q2d(tb);
                got = true;
                // Earlier frames still have to be decoded, as later ones may be built from them,
                // but they are not drawn.
                if (frameTime + 1e-6 >= time) break;
                continue;
            }
            if (rc == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (rc != AVERROR(EAGAIN)) return got;
            rc = av_read_frame(format.get(), packet);
            if (rc < 0) {
                // A null packet tells the codec that no more input comes, so it hands out its
                // delayed frames and then reports the end. A read error is treated like the end of
                // the file.
                avcodec_send_packet(codec, nullptr); // drain what is left
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
            // The packet is reused, so its data is released on every pass, including packets of
            // other streams.
            av_packet_unref(packet);
        }
        return got;
    }

    void draw(Texture& target) {
        // Receiving clears the frame before it tries, so after a failed attempt there is no size
        // here and the texture is left as it was.
        if (frame->width <= 0 || frame->height <= 0) return;
        // A texture without a size takes the video's; one that has a size keeps it, and the
        // picture is scaled to fit.
        if (target.width <= 0 || target.height <= 0) {
            target.width = frame->width;
            target.height = frame->height;
        }
        // Returns the same scaler while sizes and format stay the same, otherwise frees it and
        // makes another, so the result must replace the old pointer.
        scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), target.width,
                                     target.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) return;
        target.rgba.resize(static_cast<std::size_t>(target.width) * target.height * 4);
        uint8_t* dst[4] = {target.rgba.data(), nullptr, nullptr, nullptr};
        // RGBA is a single plane of 4 bytes per pixel, so a row 640 wide takes 2560 bytes.
        int stride[4] = {target.width * 4, 0, 0, 0};
        sws_scale(scale, frame->data, frame->linesize, 0, frame->height, dst, stride);
        ++target.revision;
    }
};

// The log level is global to the process and affects other users of FFmpeg as well.
FfmpegVideoBackend::FfmpegVideoBackend() { av_log_set_level(AV_LOG_ERROR); }
FfmpegVideoBackend::~FfmpegVideoBackend() = default;

// Opens the file only to read its properties. `ok` is set once every limit has passed; a refused
// video still carries the size and length read so far, which open relies on.
VideoBackend::Media FfmpegVideoBackend::probe(const std::string& path) {
    Media m;
    FormatPtr f = openFormat(path, m.error);
    if (!f) return m;
    const int s = av_find_best_stream(f.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s < 0) {
        m.error = "no video stream in \"" + path + "\"";
        return m;
    }
    const AVStream& stream = *f->streams[s];
    m.width = stream.codecpar->width;
    m.height = stream.codecpar->height;
    m.length = lengthOf(*f, stream);
    if (m.width < 1 || m.height < 1 || m.width > kMaxSide || m.height > kMaxSide) {
        m.error = "video picture of " + std::to_string(m.width) + " x " + std::to_string(m.height) + " in \"" + path +
                  "\" is beyond " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
        return m;
    }
    // Written as a negation so that NaN is refused along with zero, the value for an unknown
    // length.
    if (!(m.length > 0) || m.length > kMaxSeconds) {
        m.error = "video \"" + path + "\" lasts " + std::to_string(m.length) + " s, not between 0 and " +
                  std::to_string(static_cast<int>(kMaxSeconds)) + " s";
        return m;
    }
    m.ok = true;
    return m;
}

VideoBackend::Media FfmpegVideoBackend::open(const std::string& path) {
    Media m = probe(path);
    // The fallback gets only files in which neither a size nor a length was found. A video that is
    // too long keeps its width and is returned with its error.
    if (m.ok || m.width > 0 || m.length > 0) return m; // a real video, accepted or refused
    return fallback_.open(path);
}

void FfmpegVideoBackend::renderFrame(const std::string& path, double time, Texture& target) {
    auto it = std::find_if(decoders_.begin(), decoders_.end(), [&](const auto& d) { return d->target == &target; });
    if (it != decoders_.end() && (*it)->path != path) {
        // The texture now shows another file, so its old decoder is of no more use.
        decoders_.erase(it);
        it = decoders_.end();
    }
    if (it == decoders_.end()) {
        // The limits are applied here again, so they hold even when the caller has not opened the
        // path first.
        if (!probe(path).ok) return;
        auto d = std::make_unique<Decoder>();
        if (!d->open(path)) return;
        d->target = &target;
        decoders_.insert(decoders_.begin(), std::move(d));
        // The back of the list is the least recently used decoder, so that one is dropped when
        // there are too many.
        if (decoders_.size() > kMaxDecoders) decoders_.pop_back();
        it = decoders_.begin();
    } else if (it != decoders_.begin()) {
        // Moves the decoder to the front and keeps the order of the rest: A, B, C with C in use
        // becomes C, A, B.
        std::rotate(decoders_.begin(), it, it + 1);
        it = decoders_.begin();
    }
    // Negative times count as the start, and the scaling is skipped when no new frame was decoded.
    if ((*it)->advanceTo(std::max(0.0, time))) (*it)->draw(target);
}

std::shared_ptr<AudioClip> FfmpegVideoBackend::audioTrack(const std::string& path) {
    // Probing requires a video stream, so a file with sound alone gives null.
    if (!probe(path).ok) return nullptr;
    std::string error;
    FormatPtr f = openFormat(path, error);
    if (!f) return nullptr;
    const AVCodec* dec = nullptr;
    const int s = av_find_best_stream(f.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
    if (s < 0 || !dec) return nullptr;
    constexpr int kRate = 44100, kChannels = 2;
    // Counts both channels separately, so each second takes 44100 * 2 = 88200 entries.
    const std::size_t maxSamples = static_cast<std::size_t>(kMaxSeconds * kRate * kChannels);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> codec(avcodec_alloc_context3(dec),
                                                                     [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (!codec || avcodec_parameters_to_context(codec.get(), f->streams[s]->codecpar) < 0 ||
        avcodec_open2(codec.get(), dec, nullptr) < 0)
        return nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kRate, &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    std::vector<int16_t> samples;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame) == 0) {
            // An upper bound per channel, used to make space before converting.
            const int room = swr_get_out_samples(swr, frame->nb_samples);
            if (room <= 0) continue;
            const std::size_t at = samples.size();
            samples.resize(at + static_cast<std::size_t>(room) * kChannels);
            uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + at);
            const int got = swr_convert(swr, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            // Cuts the space back to what was written: with room for 1100 and 1024 converted, 2048
            // entries remain. A failed conversion is negative and adds nothing.
            samples.resize(at + static_cast<std::size_t>(std::max(got, 0)) * kChannels);
        }
    };
    // Stops reading at the cap, so memory stays bounded whatever length the file claims.
    while (samples.size() < maxSamples && av_read_frame(f.get(), packet) >= 0) {
        if (packet->stream_index == s && avcodec_send_packet(codec.get(), packet) >= 0) drain();
        av_packet_unref(packet);
    }
    // Ends the input so that the frames the codec still holds come out in the last drain.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&swr);
    // The last packets can run past the cap, because it is only tested between packets.
    if (samples.size() > maxSamples) samples.resize(maxSamples);
    if (samples.empty()) return nullptr;
    return std::make_shared<AudioClip>(std::filesystem::path(path).filename().string(), std::move(samples), kChannels, kRate);
}

} // namespace engine
