#!/usr/bin/env python3
"""Open the reader, tell the card's family and read the start of its memory,
with the pexan module (python3-pexan, or `pip install ./python`).

    python3 pexan_read.py --port /dev/ttyUSB0
    CH375_SIM=/tmp/reader.sock python3 pexan_read.py --port usb
"""
import argparse
import sys

import pexan


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", default="usb", help="usb, COMn or a serial device path")
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--length", type=int, default=64, help="bytes to read from the start")
    args = parser.parse_args()

    print("library:", pexan.library_version())
    try:
        with pexan.Reader(args.port, args.baud) as reader:
            if not reader.card_present():
                sys.exit("no card in the reader")
            card = reader.detect()
            if card is None:
                sys.exit("the card is of no known family")
            print("card:", type(card).__name__)
            data = card.read(0, min(args.length, card.size))
    except pexan.PexanError as error:
        sys.exit(str(error))
    for row in range(0, len(data), 16):
        part = data[row:row + 16]
        text = "".join(chr(b) if 32 <= b < 127 else "." for b in part)
        print("%04X  %-47s  |%s|" % (row, part.hex(" ").upper(), text))


if __name__ == "__main__":
    main()
