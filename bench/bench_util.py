"""What the benchmarks share."""


def session_record():
    """A session record of caller Bench_Caller at 2:240/1, as the mailer
    leaves it for the processor."""
    record = bytearray(324)
    name = b"Bench_Caller"
    record[81] = len(name)
    record[82:82 + len(name)] = name
    for i, value in enumerate((2, 240, 1, 0)):
        record[316 + 2 * i] = value & 0xFF
        record[317 + 2 * i] = value >> 8
    return bytes(record)


def verdict(ratio, target):
    return "ok" if ratio <= target else "MISSED"
