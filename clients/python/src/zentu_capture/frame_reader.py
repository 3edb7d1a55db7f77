"""Reads the helper's reply frames from its standard output: a 4-byte big-endian payload length,
then the payload. A read that times out keeps what arrived, so the late reply can still be taken
whole later and never passes for the next command's."""

from __future__ import annotations

import os
import selectors
import struct
import time

from .errors import HelperTimeout, ProtocolError

LENGTH_FIELD_BYTES = 4
#: The largest payload a reply can carry: a 16384 x 16384 image of four bytes a pixel and a
#: little framing. A longer length is garbage on the pipe, not a reply.
MAX_PAYLOAD_BYTES = 16384 * 16384 * 4 + 64 * 1024
_READ_BYTES = 1 << 20


class EndOfReplies(Exception):
    """The pipe ended: the helper is gone."""


class FrameReader:
    """Whole payloads from a pipe's descriptor; an empty payload is an error reply."""

    def __init__(self, fd: int, max_payload_bytes: int = MAX_PAYLOAD_BYTES) -> None:
        self._fd = fd
        self._max = max_payload_bytes
        self._buffer = bytearray()
        self._selector = selectors.DefaultSelector()
        self._selector.register(fd, selectors.EVENT_READ)

    def close(self) -> None:
        """Releases the selector (the descriptor stays with its owner)."""
        self._selector.close()

    def read_frame(self, deadline: float) -> bytes:
        """The next payload; raises HelperTimeout at `deadline` (time.monotonic()), EndOfReplies
        when the pipe ends, ProtocolError at a length that cannot be a reply."""
        self._fill(LENGTH_FIELD_BYTES, deadline)
        (length,) = struct.unpack(">I", self._buffer[:LENGTH_FIELD_BYTES])
        if length > self._max:
            raise ProtocolError(f"reply length {length} is beyond any reply (at most {self._max} bytes)")
        self._fill(LENGTH_FIELD_BYTES + length, deadline)
        payload = bytes(self._buffer[LENGTH_FIELD_BYTES : LENGTH_FIELD_BYTES + length])
        del self._buffer[: LENGTH_FIELD_BYTES + length]
        return payload

    def _fill(self, wanted: int, deadline: float) -> None:
        while len(self._buffer) < wanted:
            left = deadline - time.monotonic()
            if left <= 0:
                raise HelperTimeout("no reply in time")
            if not self._selector.select(left):
                continue
            chunk = os.read(self._fd, max(_READ_BYTES, wanted - len(self._buffer)))
            if not chunk:
                raise EndOfReplies()
            self._buffer += chunk
