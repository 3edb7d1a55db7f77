"""The session against a scripted helper: replies stay matched to their commands through
timeouts, errors and crashes; a helper that misbehaves is replaced within the restart budget."""

from __future__ import annotations

import os
import signal
import threading
from pathlib import Path
from typing import Iterator

import pytest

import zentu_capture as zc
from zentu_capture.session import RestartBudget

FAKE = Path(__file__).resolve().parent / "fixtures" / "fake_helper.py"


@pytest.fixture
def helper() -> Iterator[zc.Helper]:
    with zc.Helper.start(binary_path=FAKE, timeout=2.0, hard_timeout=2.0) as session:
        yield session


def send(session: zc.Helper, line: str, timeout: float = 2.0) -> bytes:
    return session._exchange(line, timeout)


def test_error_reply_carries_the_reason_line(helper: zc.Helper) -> None:
    with pytest.raises(zc.HelperReplyError) as failure:
        send(helper, "fail no display found for id 4")
    assert failure.value.reason == "no display found for id 4"
    assert str(failure.value) == "fail no display found for id 4: no display found for id 4"
    assert send(helper, "echo next") == b"next"


def test_a_late_reply_is_dropped_never_handed_to_the_next_call(helper: zc.Helper) -> None:
    with pytest.raises(zc.HelperTimeout):
        send(helper, "slow 0.5 late", timeout=0.1)
    assert send(helper, "echo fresh") == b"fresh"
    assert send(helper, "echo again") == b"again"


def test_a_reply_overdue_past_the_hard_timeout_replaces_the_helper() -> None:
    with zc.Helper.start(binary_path=FAKE, hard_timeout=0.3) as session:
        first = session.pid
        with pytest.raises(zc.HelperTimeout):
            send(session, "slow 5 never", timeout=0.1)
        assert send(session, "echo after") == b"after"
        assert session.pid != first


def test_a_crash_fails_its_call_and_the_next_call_gets_a_new_helper(helper: zc.Helper) -> None:
    first = helper.pid
    with pytest.raises(zc.HelperExited) as failure:
        send(helper, "crash")
    assert failure.value.exit_code == 3
    assert "zentu-capture: crashing on purpose" in failure.value.stderr_tail
    assert send(helper, "echo alive") == b"alive"
    assert helper.pid != first


def test_a_killed_helper_is_reported_with_its_signal(helper: zc.Helper) -> None:
    os.kill(int(send(helper, "pid")), signal.SIGKILL)
    with pytest.raises(zc.HelperExited) as failure:
        send(helper, "echo lost")
    assert failure.value.signal == signal.SIGKILL or failure.value.exit_code is None


def test_garbage_on_the_reply_pipe_is_a_protocol_error_and_a_new_helper(helper: zc.Helper) -> None:
    with pytest.raises(zc.ProtocolError):
        send(helper, "garbage")
    assert send(helper, "echo clean") == b"clean"


def test_the_restart_budget_ends_the_session_when_spent() -> None:
    with zc.Helper.start(binary_path=FAKE, max_restarts=1) as session:
        for _ in range(2):
            with pytest.raises(zc.HelperExited):
                send(session, "crash")
        with pytest.raises(zc.HelperExited, match="no restart left"):
            send(session, "echo too late")


def test_a_stream_lost_with_its_helper_is_not_restarted_behind_the_hosts_back(helper: zc.Helper) -> None:
    helper.stream_start(0, 0, 0, 1, 1, 1, 1)
    assert helper.stream_frame() == b"frame"
    with pytest.raises(zc.HelperExited):
        send(helper, "crash")
    with pytest.raises(zc.HelperExited, match="start the stream again"):
        helper.stream_frame()
    helper.stream_start(0, 0, 0, 1, 1, 1, 1)
    assert helper.stream_frame() == b"frame"


def test_a_stream_that_fails_to_start_raises_the_helpers_line(helper: zc.Helper) -> None:
    with pytest.raises(zc.HelperReplyError) as failure:
        helper.stream_start(9, 0, 0, 1, 1, 1, 1)
    assert failure.value.reason == "streamstart: display not found"


def test_a_helper_that_ends_before_its_stream_reports_is_an_exit_not_a_timeout(helper: zc.Helper) -> None:
    with pytest.raises(zc.HelperExited) as failure:
        helper.stream_start(8, 0, 0, 1, 1, 1, 1)
    assert failure.value.exit_code == 4
    assert "zentu-capture: gone before the stream reported" in failure.value.stderr_tail
    assert send(helper, "echo after") == b"after"


def test_closed_session_refuses_calls() -> None:
    session = zc.Helper.start(binary_path=FAKE)
    session.close()
    with pytest.raises(zc.HelperExited, match="closed"):
        send(session, "echo")


def test_threads_share_one_session_reply_by_reply(helper: zc.Helper) -> None:
    results: dict = {}

    def worker(name: str) -> None:
        results[name] = [send(helper, f"echo {name} {k}") for k in range(20)]

    threads = [threading.Thread(target=worker, args=(f"t{n}",)) for n in range(6)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == {f"t{n}": [f"t{n} {k}".encode() for k in range(20)] for n in range(6)}


@pytest.mark.parametrize(
    "times, allowed",
    [
        ([0, 1, 2], [True, True, False]),
        ([0, 1, 11], [True, True, True]),
        ([0, 5, 9, 10], [True, True, False, True]),
    ],
)
def test_restart_budget(times: list, allowed: list) -> None:
    budget = RestartBudget(2, 10.0)
    assert [budget.take(now) for now in times] == allowed
