#!/usr/bin/env python3
"""An independent reader and writer of "WyrmgatePrefs.dat", written from the
record layout alone, so the tests can check the store against a second
implementation.

A file is a plain sequence of records, no header. Each record, big-endian:
  u8 type, u8 flag (1: name, and a type 5 text, are encoded), u16 name length,
  name bytes, then the value by type:
  1 boolean u8 (1 is true) | 2 i32 | 3 i8 | 4 i16 | 5 u16 length + text bytes |
  6 red, green, blue bytes | 7 i32 integer part + i32 fraction digits.
Encoding shifts each byte up by the byte count, wrapping modulo 256.

  prefs_reader.py read FILE          prints the records as a JSON list
  prefs_reader.py write FILE JSON    writes the records of a JSON list

A record is {"type": t, "encoded": bool, "name": text, "value": v} where v is
a bool (1), an int (2, 3, 4), a text (5), [r, g, b] (6) or [I, F] (7).
"""

import json
import struct
import sys


def shift(data: bytes, up: bool) -> bytes:
    n = len(data) if up else -len(data)
    return bytes((b + n) % 256 for b in data)


def read_records(data: bytes):
    records = []
    pos = 0

    def take(count):
        nonlocal pos
        if pos + count > len(data):
            raise ValueError("record cut short at offset %d" % pos)
        chunk = data[pos:pos + count]
        pos += count
        return chunk

    while pos < len(data):
        rtype, flag, name_length = struct.unpack(">BBH", take(4))
        encoded = flag == 1
        name = take(name_length)
        if encoded:
            name = shift(name, up=False)
        if rtype == 1:
            value = take(1)[0] == 1
        elif rtype == 2:
            (value,) = struct.unpack(">i", take(4))
        elif rtype == 3:
            (value,) = struct.unpack(">b", take(1))
        elif rtype == 4:
            (value,) = struct.unpack(">h", take(2))
        elif rtype == 5:
            (length,) = struct.unpack(">H", take(2))
            text = take(length)
            if encoded:
                text = shift(text, up=False)
            value = text.decode("utf-8", errors="replace")
        elif rtype == 6:
            value = list(take(3))
        elif rtype == 7:
            value = list(struct.unpack(">ii", take(8)))
        else:
            raise ValueError("unknown record type %d at offset %d" % (rtype, pos - 4 - name_length))
        records.append({"type": rtype, "encoded": encoded,
                        "name": name.decode("utf-8", errors="replace"), "value": value})
    return records


def write_records(records) -> bytes:
    out = bytearray()
    for record in records:
        rtype = record["type"]
        encoded = bool(record.get("encoded", False))
        name = record["name"].encode("utf-8")
        if encoded:
            name = shift(name, up=True)
        out += struct.pack(">BBH", rtype, 1 if encoded else 0, len(name)) + name
        value = record["value"]
        if rtype == 1:
            out += struct.pack(">B", 1 if value else 0)
        elif rtype == 2:
            out += struct.pack(">i", value)
        elif rtype == 3:
            out += struct.pack(">b", value)
        elif rtype == 4:
            out += struct.pack(">h", value)
        elif rtype == 5:
            text = value.encode("utf-8")
            if encoded:
                text = shift(text, up=True)
            out += struct.pack(">H", len(text)) + text
        elif rtype == 6:
            out += bytes(value)
        elif rtype == 7:
            out += struct.pack(">ii", value[0], value[1])
        else:
            raise ValueError("cannot write record type %d" % rtype)
    return bytes(out)


def main(argv):
    if len(argv) >= 3 and argv[1] == "read":
        with open(argv[2], "rb") as f:
            json.dump(read_records(f.read()), sys.stdout)
        return 0
    if len(argv) >= 4 and argv[1] == "write":
        with open(argv[2], "wb") as f:
            f.write(write_records(json.loads(argv[3])))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
