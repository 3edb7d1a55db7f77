/*
 * Measures how far the stream's content moved between two frames and sends the result ahead of the
 * encoded image. The reference frame lives in the context's analysis state: one handler sets it
 * without encoding anything, the other compares with it and then replaces it, so successive calls
 * measure from frame to frame. Header and scrollbar sizes are detected at the first comparison and
 * then reused from that state.
 */
#include "server/scroll_frame_commands.h"

#include "analysis/band_consensus.h"
#include "analysis/frozen_regions.h"
#include "server/frame_wait.h"

#include <algorithm>

namespace zentu {

std::array<std::uint8_t, 8> ScrollFrameRecord::bytes() const {
    const auto high = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    const auto low = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    // The unsigned copies keep the bit pattern of negative values: -1 is sent as FF FF, 300 as 01
    // 2C.
    const auto o = static_cast<std::uint16_t>(offset);
    const auto h = static_cast<std::uint16_t>(headerHeight);
    const auto s = static_cast<std::uint16_t>(scrollbarWidth);
    return {high(o), low(o), high(h), low(h), high(s), low(s), high(flags), low(flags)};
}

void handleScrollFrameSetPrev(ServerContext& context, const std::vector<std::string>&) {
    const std::shared_ptr<LatestFrameStore> store = context.slots.activeFrameStore();
    ImageRef image = store ? store->latestImage() : nullptr;
    // Reached without a store as well as with one that is still empty; the earlier reference then
    // stays.
    if (!image) {
        context.replies.writeError("scrollframesetprev: no frame available");
        return;
    }
    context.analysis.previousFrameImage = std::move(image);
    context.replies.writeOk();
}

void handleScrollFrame(ServerContext& context, const std::vector<std::string>& tokens) {
    FrameWaitResult result =
        waitForEncodedFrame(context.slots, requestedFormat(tokens), context.encoders,
                            context.limits, context.frameCache);
    if (!result.frame) {
        context.replies.writeError(frameTimeoutMessage("scrollframe", result.streamInstalled));
        return;
    }
    ScrollAnalysisState& state = context.analysis;
    const ImageRef& current = result.frame->image;

    ScrollFrameRecord record;
    // With no reference the record keeps its defaults, offset -1 and flags 0.
    if (state.previousFrameImage) {
        const ImageView reference = state.previousFrameImage->view();
        if (!state.headerDetectionDone) {
            state.cachedHeaderHeight =
                analysis::detectFrozenHeaderHeight(reference, current->view(), context.log);
            state.cachedScrollbarWidth =
                analysis::detectScrollbarWidth(reference, current->view(), context.log);
            state.headerDetectionDone = true;
        }
        // Negative cached sizes count as zero, both for the measurement and in the record.
        const std::int16_t header = std::max<std::int16_t>(0, state.cachedHeaderHeight);
        const std::int16_t scrollbar = std::max<std::int16_t>(0, state.cachedScrollbarWidth);
        record.offset = analysis::detectOffsetViaVision(reference, current->view(), header,
                                                        scrollbar, context.log);
        record.headerHeight = header;
        record.scrollbarWidth = scrollbar;
        // Offset 0 is valid and means no movement. Offset 120 with a header of 64 and no scrollbar
        // gives 1 | 2 = 3.
        record.flags = static_cast<std::uint16_t>(
            (record.offset >= 0 ? ScrollFrameRecord::offsetValid : 0) |
            (state.cachedHeaderHeight > 0 ? ScrollFrameRecord::headerDetected : 0) |
            (state.cachedScrollbarWidth > 0 ? ScrollFrameRecord::scrollbarDetected : 0));
    }
    // Done even when no valid offset was found, so the next call measures from this frame.
    state.previousFrameImage = current;
    const std::array<std::uint8_t, 8> recordBytes = record.bytes();
    context.replies.writeFrame({recordBytes, result.frame->bytes});
}

} // namespace zentu
