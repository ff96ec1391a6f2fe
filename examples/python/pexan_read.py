#!/usr/bin/env python3
"""Open the reader, tell the card's family and read the start of its memory,
calling the Pexan library through ctypes.

    python3 pexan_read.py --library build/library/libpexan.so --port /dev/ttyUSB0
    CH375_SIM=/tmp/reader.sock python3 pexan_read.py --port usb
"""
import argparse
import ctypes
import ctypes.util
import sys

PORT_USB = 100

I16 = ctypes.c_int16
U16 = ctypes.c_uint16
I32 = ctypes.c_int32
BYTES = ctypes.POINTER(ctypes.c_uint8)

# check_cardtype's numbers: name, size in bytes, read function.
FAMILIES = {
    0x35: ("SLE4442", 256, "read_42"),
    0x33: ("SLE4428", 1024, "read_28"),
    0x0B: ("AT45D041", 2048 * 264, "read_45d041"),
    1: ("24C01A", 128, "read_24c01a"),
    2: ("24C02", 256, "read_24c02"),
    3: ("24C04", 512, "read_24c04"),
    4: ("24C08", 1024, "read_24c08"),
    5: ("24C16", 2048, "read_24c16"),
    6: ("24C32", 4096, "read_24c32"),
    7: ("24C64", 8192, "read_24c64"),
}


def load(path):
    """The library with the signatures of the calls used here."""
    lib = ctypes.CDLL(path or ctypes.util.find_library("pexan") or "libpexan.so.1")
    signatures = {
        "dll_version": ([ctypes.c_char_p], I16),
        "open_reader": ([I16, I16, I32], I16),
        "open_reader_path": ([I16, ctypes.c_char_p, I32], I16),
        "close_reader": ([], I16),
        "get_status": ([I16, ctypes.POINTER(I16)], I16),
        "check_cardtype": ([I16], I16),
        "read_45d041": ([I16, U16, U16, I32, BYTES], I16),
    }
    for _, _, reader in FAMILIES.values():
        signatures.setdefault(reader, ([I16, U16, I16, BYTES], I16))
    for name, (arguments, result) in signatures.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = result
    return lib


def dump(data):
    for row in range(0, len(data), 16):
        part = data[row:row + 16]
        digits = " ".join("%02X" % b for b in part)
        text = "".join(chr(b) if 32 <= b < 127 else "." for b in part)
        print("%04X  %-47s  |%s|" % (row, digits, text))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--library", help="path of libpexan.so (default: the system's)")
    parser.add_argument("--port", default="/dev/ttyS0", help="serial device path, or 'usb'")
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--length", type=int, default=64, help="bytes to read from the start")
    args = parser.parse_args()

    lib = load(args.library)
    version = ctypes.create_string_buffer(19)
    lib.dll_version(version)
    print("library:", version.value.decode("ascii"))

    if args.port == "usb":
        rc = lib.open_reader(0, PORT_USB, 0)
    else:
        rc = lib.open_reader_path(0, args.port.encode(), args.baud)
    if rc != 0:
        print("opening the reader on %s failed (library code %d)" % (args.port, rc), file=sys.stderr)
        return 1
    try:
        present = I16(0)
        rc = lib.get_status(0, ctypes.byref(present))
        if rc != 0:
            print("the reader does not answer (library code %d)" % rc, file=sys.stderr)
            return 1
        if not present.value:
            print("no card in the reader", file=sys.stderr)
            return 1

        number = lib.check_cardtype(0)
        if number not in FAMILIES:
            print("the card is of no known family", file=sys.stderr)
            return 1
        name, size, reader = FAMILIES[number]
        print("card:", name)

        length = min(args.length, size)
        data = (ctypes.c_uint8 * length)()
        if reader == "read_45d041":
            rc = lib.read_45d041(0, 0, 0, length, data)
        else:
            rc = getattr(lib, reader)(0, 0, length, data)
        if rc != 0:
            print("reading the card failed (library code %d)" % rc, file=sys.stderr)
            return 1
        dump(bytes(data))
        return 0
    finally:
        lib.close_reader()


if __name__ == "__main__":
    sys.exit(main())
