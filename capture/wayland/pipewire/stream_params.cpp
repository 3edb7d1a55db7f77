/*
 * Writes the pods with which a screen-cast stream states what it accepts, and reads back the
 * format that was settled. Each build function appends one object to the caller's builder and
 * returns a pointer into that builder's memory, so the memory must outlive the use of the pod. A
 * property's key is written directly before its value, and nested frames are popped innermost
 * first. The parser knows just the byte orders the format offer lists, so the two must change
 * together.
 */
#include "capture/wayland/pipewire/stream_params.h"

#include <spa/buffer/buffer.h>
#include <spa/buffer/meta.h>
// PipeWire before 0.3.33 (Debian 11, where the portable build is made) declares the buffer
// parameters in param.h.
#if __has_include(<spa/param/buffers.h>)
#include <spa/param/buffers.h>
#endif
#include <spa/param/format-utils.h>
#include <spa/param/param.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw.h>

namespace zentu::pipewire {

namespace {

// Built with the builder's functions rather than its convenience macros, which rely on C
// compound literals and statement expressions.
void addIdProperty(spa_pod_builder& builder, std::uint32_t key, std::uint32_t id) {
    spa_pod_builder_prop(&builder, key, 0);
    spa_pod_builder_id(&builder, id);
}

void addIntProperty(spa_pod_builder& builder, std::uint32_t key, std::int32_t value) {
    spa_pod_builder_prop(&builder, key, 0);
    spa_pod_builder_int(&builder, value);
}

// A range choice is read by position: the default first, then the minimum, then the maximum.
// Swapping arguments still builds a valid pod, but one with different limits.
void addFractionRange(spa_pod_builder& builder, std::uint32_t key, spa_fraction preferred,
                      spa_fraction least, spa_fraction most) {
    spa_pod_frame choice{};
    spa_pod_builder_prop(&builder, key, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_fraction(&builder, preferred.num, preferred.denom);
    spa_pod_builder_fraction(&builder, least.num, least.denom);
    spa_pod_builder_fraction(&builder, most.num, most.denom);
    spa_pod_builder_pop(&builder, &choice);
}

const spa_pod* buildMetaRequest(spa_pod_builder& builder, std::uint32_t type, std::int32_t bytes) {
    spa_pod_frame object{};
    spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    addIdProperty(builder, SPA_PARAM_META_type, type);
    addIntProperty(builder, SPA_PARAM_META_size, bytes);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

} // namespace

const spa_pod* buildFormatOffer(spa_pod_builder& builder) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    // EnumFormat marks this as an offer with choices still open; parseFixedFormat reads the
    // answer, where each has come down to one value.
    spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    addIdProperty(builder, SPA_FORMAT_mediaType, SPA_MEDIA_TYPE_video);
    addIdProperty(builder, SPA_FORMAT_mediaSubtype, SPA_MEDIA_SUBTYPE_raw);

    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Enum, 0);
    // The first value is the preferred one, then every value allowed.
    for (const std::uint32_t format :
         {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
          SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA}) {
        spa_pod_builder_id(&builder, format);
    }
    spa_pod_builder_pop(&builder, &choice);

    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Range, 0);
    // Preferred, smallest and largest size, in that order. A 2560x1440 monitor lies inside the
    // range, so it can keep its own size although 1920x1080 is preferred.
    spa_pod_builder_rectangle(&builder, 1920, 1080);
    spa_pod_builder_rectangle(&builder, 1, 1);
    spa_pod_builder_rectangle(&builder, 16384, 16384);
    spa_pod_builder_pop(&builder, &choice);

    // Screen casts are variable rate (framerate 0/1: a frame when the screen changes), capped by
    // maxFramerate.
    addFractionRange(builder, SPA_FORMAT_VIDEO_framerate, {0, 1}, {0, 1}, {maxFramesPerSecond, 1});
    // Preferred and largest are the same here, so the cap itself is asked for, while a producer
    // with a lower limit still matches.
    addFractionRange(builder, SPA_FORMAT_VIDEO_maxFramerate, {maxFramesPerSecond, 1}, {0, 1},
                     {maxFramesPerSecond, 1});
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

const spa_pod* buildBufferRequest(spa_pod_builder& builder) {
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(&builder, SPA_PARAM_BUFFERS_dataType, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Flags, 0);
    // The data types are bit positions, not masks: MemPtr is 1 and MemFd is 2, so the value is 2 |
    // 4 = 6. DMA-BUF is left out because the pixels are read by the CPU from mapped memory.
    spa_pod_builder_int(&builder, (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
    spa_pod_builder_pop(&builder, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

// The header carries the flag by which a producer marks a buffer as corrupted.
const spa_pod* buildHeaderMetaRequest(spa_pod_builder& builder) {
    return buildMetaRequest(builder, SPA_META_Header, sizeof(spa_meta_header));
}

// Room for a single region, the one that holds the picture.
const spa_pod* buildCropMetaRequest(spa_pod_builder& builder) {
    return buildMetaRequest(builder, SPA_META_VideoCrop, sizeof(spa_meta_region));
}

// Null is an expected input: PipeWire reports a cleared format that way, and it gives no format
// here.
std::optional<FixedFormat> parseFixedFormat(const spa_pod* param) {
    std::uint32_t mediaType = 0;
    std::uint32_t mediaSubtype = 0;
    if (param == nullptr || spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw) {
        return std::nullopt;
    }
    // Zeroed because the parser fills in only the properties the pod has; a missing size stays 0
    // by 0.
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) {
        return std::nullopt;
    }
    FixedFormat fixed{StreamPixelFormat::bgrx, info.size.width, info.size.height};
    switch (info.format) {
    case SPA_VIDEO_FORMAT_BGRx:
        fixed.format = StreamPixelFormat::bgrx;
        break;
    case SPA_VIDEO_FORMAT_BGRA:
        fixed.format = StreamPixelFormat::bgra;
        break;
    case SPA_VIDEO_FORMAT_RGBx:
        fixed.format = StreamPixelFormat::rgbx;
        break;
    case SPA_VIDEO_FORMAT_RGBA:
        fixed.format = StreamPixelFormat::rgba;
        break;
    // A format outside the offer has no matching pixel layout, so it is refused rather than read
    // with the wrong byte order.
    default:
        return std::nullopt;
    }
    return fixed;
}

} // namespace zentu::pipewire
