"""Python access to the Pexan card-reader library.

The reader is opened as a context manager; the card families are classes
with read(), write() and check(); bytes go in and bytes come out. Every
failure of the library raises PexanError, which carries the status code and
the library's sentence for it.

    import pexan

    with pexan.Reader("usb") as reader:
        card = reader.detect()
        print(type(card).__name__, card.read(0, 16).hex())

The library is libpexan.so.1 from the system, or the file named by the
environment variable PEXAN_LIBRARY.
"""
import ctypes
import ctypes.util
import os

__all__ = [
    "PexanError", "Reader", "Card", "SLE4442", "SLE4428", "AT45D041",
    "C24C01A", "C24C02", "C24C04", "C24C08", "C24C16", "C24C32", "C24C64",
    "FAMILIES", "library_version", "status_text", "encrypt", "decrypt",
    "hex_to_bytes", "bytes_to_hex", "find_baud", "PORT_USB",
]

#: Port selector of the library for USB.
PORT_USB = 100
_CARD_TEST_FAILED = -10

_I16 = ctypes.c_int16
_U16 = ctypes.c_uint16
_I32 = ctypes.c_int32
_U32 = ctypes.c_uint32
_BYTES = ctypes.POINTER(ctypes.c_uint8)
_TEXT = ctypes.c_char_p

_SIGNATURES = {
    "pexan_status_text": ([ctypes.c_int], _TEXT),
    "open_reader": ([_I16, _I16, _I32], _I16),
    "open_reader_path": ([_I16, _TEXT, _I32], _I16),
    "close_reader": ([], _I16),
    "check_baud": ([_I16, _I16], _I32),
    "set_baud": ([_I16, _I32], _I16),
    "get_address": ([], _I16),
    "mod_address": ([_I16, _I16], _I16),
    "pexan_last_open_error": ([ctypes.c_char_p, _I32], _I32),
    "dll_version": ([ctypes.c_char_p], _I16),
    "get_status": ([_I16, ctypes.POINTER(_I16)], _I16),
    "read_version": ([_I16, _I16, _BYTES], _I16),
    "cmd_beep": ([_I16, _I16], _I16),
    "power_on": ([_I16], _I16),
    "power_off": ([_I16], _I16),
    "eject_card": ([_I16], _I16),
    "asc_hex": ([ctypes.c_char_p, _BYTES, _I32], _I16),
    "hex_asc": ([_BYTES, ctypes.c_char_p, _I32], _I16),
    "readp_42": ([_I16, _I16, _BYTES], _I16),
    "writep_42": ([_I16, _U16, _I16, _BYTES], _I16),
    "comp_key": ([_I16, _I16, _BYTES], _I16),
    "modify_key": ([_I16, _I16, _BYTES], _I16),
    "read_key": ([_I16, _I16, _BYTES], _I16),
    "read_counter": ([_I16, ctypes.POINTER(_I16)], _I16),
    "readp_28": ([_I16, _U16, _I16, _BYTES], _I16),
    "writep_28": ([_I16, _U16, _I16, _BYTES], _I16),
    "comp_key28": ([_I16, _I16, _BYTES], _I16),
    "modify_key28": ([_I16, _I16, _BYTES], _I16),
    "read_key28": ([_I16, _I16, _BYTES], _I16),
    "read_counter28": ([_I16, ctypes.POINTER(_I16)], _I16),
    "read_45d041": ([_I16, _U16, _U16, _I32, _BYTES], _I16),
    "write_45d041": ([_I16, _U16, _U16, _I32, _BYTES], _I16),
    "readreg_45d041": ([_I16, _BYTES], _I16),
    "check_cardtype": ([_I16], _I16),
    "encrypt": ([_BYTES, _BYTES, _U16, _BYTES], _I16),
    "decrypt": ([_BYTES, _BYTES, _U16, _BYTES], _I16),
}
for _suffix in ("42", "28", "24c01a", "24c02", "24c04", "24c08", "24c16", "24c32", "24c64"):
    _SIGNATURES["read_" + _suffix] = ([_I16, _U16, _I16, _BYTES], _I16)
    _SIGNATURES["write_" + _suffix] = ([_I16, _U16, _I16, _BYTES], _I16)
    _SIGNATURES["check_" + _suffix] = ([_I16], _I16)
_SIGNATURES["check_45d041"] = ([_I16], _I16)

_library = None


def _lib():
    """The library, loaded on first use with the signatures of its calls."""
    global _library
    if _library is None:
        path = os.environ.get("PEXAN_LIBRARY") or ctypes.util.find_library("pexan") or "libpexan.so.1"
        library = ctypes.CDLL(path)
        for name, (arguments, result) in _SIGNATURES.items():
            function = getattr(library, name)
            function.argtypes = arguments
            function.restype = result
        _library = library
    return _library


def status_text(code):
    """The library's sentence for a status code, e.g. -7."""
    return _lib().pexan_status_text(int(code)).decode("utf-8", "replace")


class PexanError(Exception):
    """A library call that failed.

    code: the status code (negative for a library error, 1-255 for the
    reader's own status); text: the library's sentence for it; call: the
    library function that gave it.
    """

    def __init__(self, call, code, detail=""):
        self.call = call
        self.code = code
        self.text = status_text(code)
        message = "%s failed: %s [%d]" % (call, self.text, code)
        if detail:
            message += " (%s)" % detail
        super().__init__(message)


def _check(call, code):
    if code != 0:
        raise PexanError(call, code)


def _buffer(data):
    data = bytes(data)
    return (ctypes.c_uint8 * max(len(data), 1)).from_buffer_copy(data or b"\0"), len(data)


def _out(size):
    return (ctypes.c_uint8 * max(size, 1))()


def _length(length, limit, what="length"):
    if not 0 <= length <= limit:
        raise ValueError("%s %d is outside 0-%d" % (what, length, limit))
    return length


def library_version():
    """The library's version text, "PXCARDDLL--VER1.21"."""
    text = ctypes.create_string_buffer(19)
    _lib().dll_version(text)
    return text.value.decode("ascii")


def hex_to_bytes(text):
    """Hex digits (two per byte) to bytes, through the library."""
    text = text.encode("ascii") if isinstance(text, str) else bytes(text)
    if len(text) % 2:
        raise ValueError("an odd number of hex digits")
    count = len(text) // 2
    out = _out(count)
    _check("asc_hex", _lib().asc_hex(ctypes.create_string_buffer(text), out, count))
    return bytes(out[:count])


def bytes_to_hex(data):
    """Bytes to capital hex digits, through the library."""
    source, count = _buffer(data)
    text = ctypes.create_string_buffer(2 * count + 1)
    _lib().hex_asc(source, text, count)
    return text.value.decode("ascii")


def _des(call, key, data):
    key = bytes(key)
    if len(key) != 8:
        raise ValueError("a DES key is 8 bytes")
    source, count = _buffer(data)
    _length(count, 0xFFFF)
    size = (count + 7) // 8 * 8
    out = _out(size)
    _check(call, getattr(_lib(), call)(_buffer(key)[0], source, count, out))
    return bytes(out[:size])


def encrypt(key, data):
    """Single DES (ECB) with an 8-byte key; a last partial block is padded
    with zero bytes."""
    return _des("encrypt", key, data)


def decrypt(key, data):
    """Single DES (ECB) decryption with an 8-byte key."""
    return _des("decrypt", key, data)


class Reader:
    """The card reader, open until close() or the end of a with block.

    port: "usb" (the first USB reader), "COM1" to "COM20", or a serial
    device path; baud: the line rate of a serial port. The library holds one
    connection per process: open one Reader at a time.
    """

    def __init__(self, port="usb", baud=9600):
        self.port = port
        self.baud = baud
        self._open = False
        lib = _lib()
        if port == "usb":
            code = lib.open_reader(0, PORT_USB, baud)
        elif isinstance(port, str) and port.upper().startswith("COM") and port[3:].isdigit():
            number = int(port[3:])
            if not 1 <= number <= 20:
                raise ValueError("COM ports are COM1 to COM20")
            code = lib.open_reader(0, number - 1, baud)
        else:
            code = lib.open_reader_path(0, os.fsencode(port), baud)
        if code != 0:
            reason = ctypes.create_string_buffer(256)
            lib.pexan_last_open_error(reason, len(reason))
            raise PexanError("open_reader", code, reason.value.decode("utf-8", "replace"))
        self._open = True

    def close(self):
        """Close the reader; closing twice does nothing."""
        if self._open:
            self._open = False
            _check("close_reader", _lib().close_reader())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def card_present(self):
        """Whether a card is in the reader."""
        flag = _I16(0)
        _check("get_status", _lib().get_status(0, ctypes.byref(flag)))
        return flag.value == 1

    def version(self):
        """The reader's version text."""
        out = _out(64)
        _check("read_version", _lib().read_version(0, 64, out))
        return bytes(out).rstrip(b"\0").decode("latin-1")

    def beep(self, ms=250):
        """Sound the buzzer for ms milliseconds (0 to 32760, in steps of 10)."""
        _length(ms, 32760, "duration")
        _check("cmd_beep", _lib().cmd_beep(0, ms // 10))

    def power_on(self):
        """Power the card up."""
        _check("power_on", _lib().power_on(0))

    def power_off(self):
        """Power the card down."""
        _check("power_off", _lib().power_off(0))

    def eject(self):
        """Eject the card."""
        _check("eject_card", _lib().eject_card(0))

    def set_baud(self, baud):
        """Store a new line rate in the reader (it takes effect when the
        port is opened again at that rate)."""
        _check("set_baud", _lib().set_baud(0, baud))

    def address(self):
        """The reader's device address."""
        return _lib().get_address()

    def set_address(self, address):
        """Change the reader's device address."""
        _check("mod_address", _lib().mod_address(0, address))

    def detect(self):
        """The card in the reader as an object of its family's class, or
        None when no family answers. Powers the card down first."""
        number = _lib().check_cardtype(0)
        family = _BY_NUMBER.get(number)
        if family is None:
            if number < 0:
                raise PexanError("check_cardtype", number)
            return None
        return family(self)


def find_baud(port="COM1"):
    """The line rate at which the reader on a COM port (or "usb") answers;
    the reader is left closed."""
    selector = PORT_USB if port == "usb" else int(port[3:]) - 1
    rate = _lib().check_baud(selector, 0)
    if rate < 0:
        raise PexanError("check_baud", rate)
    _lib().close_reader()
    return rate


class Card:
    """A card of one family in the reader; subclasses name the family."""

    #: Bytes of memory.
    size = 0
    #: The library's name for the family ("42", "24c02", ...).
    _suffix = ""
    #: check_cardtype's number for the family.
    number = 0

    def __init__(self, reader):
        self.reader = reader

    def _range(self, address, length):
        if length is None:
            length = self.size - address
        if not 0 <= address < self.size or not 0 <= length <= self.size - address:
            raise ValueError("%d bytes at %d do not fit the card's %d" % (length, address, self.size))
        return length

    def read(self, address=0, length=None):
        """Read length bytes (default: to the end) from address."""
        length = self._range(address, length)
        out = _out(length)
        call = "read_" + self._suffix
        _check(call, getattr(_lib(), call)(0, address, length, out))
        return bytes(out[:length])

    def write(self, address, data):
        """Write the bytes of data at address."""
        source, length = _buffer(data)
        self._range(address, length)
        call = "write_" + self._suffix
        _check(call, getattr(_lib(), call)(0, address, length, source))

    def check(self):
        """Whether the card in the reader is of this family."""
        call = "check_" + self._suffix
        code = getattr(_lib(), call)(0)
        if code == _CARD_TEST_FAILED:
            return False
        _check(call, code)
        return True


class _SleCard(Card):
    _psc_size = 0
    _verify = _change = _read_psc = _counter = ""

    def verify(self, psc):
        """Present the PSC (bytes); raises PexanError when it is refused."""
        psc = bytes(psc)
        if len(psc) != self._psc_size:
            raise ValueError("the PSC is %d bytes" % self._psc_size)
        _check(self._verify, getattr(_lib(), self._verify)(0, len(psc), _buffer(psc)[0]))

    def change_psc(self, new_psc):
        """Write a new PSC (bytes); the old one must have been accepted."""
        new_psc = bytes(new_psc)
        if len(new_psc) != self._psc_size:
            raise ValueError("the PSC is %d bytes" % self._psc_size)
        _check(self._change, getattr(_lib(), self._change)(0, len(new_psc), _buffer(new_psc)[0]))

    def read_psc(self):
        """The PSC bytes (zero until a PSC was accepted)."""
        out = _out(self._psc_size)
        _check(self._read_psc, getattr(_lib(), self._read_psc)(0, self._psc_size, out))
        return bytes(out[:self._psc_size])

    def attempts(self):
        """How many PSC attempts are left."""
        left = _I16(0)
        _check(self._counter, getattr(_lib(), self._counter)(0, ctypes.byref(left)))
        return left.value


class SLE4442(_SleCard):
    """SLE4442: 256 bytes, 32 protection bits, a 3-byte PSC."""
    size, _suffix, number = 256, "42", 0x35
    _psc_size, _verify, _change, _read_psc, _counter = 3, "comp_key", "modify_key", "read_key", "read_counter"

    def read_protection(self):
        """The 4 protection bytes (a bit per byte of 0-31, 0 protected)."""
        out = _out(4)
        _check("readp_42", _lib().readp_42(0, 4, out))
        return bytes(out[:4])

    def protect(self, address, data):
        """Protect len(data) bytes from address (within 0-31) for good,
        presenting the values they hold."""
        source, length = _buffer(data)
        if not 0 <= address or address + length > 32:
            raise ValueError("only bytes 0-31 can be protected")
        _check("writep_42", _lib().writep_42(0, address, length, source))


class SLE4428(_SleCard):
    """SLE4428: 1024 bytes, a protection bit per byte, a 2-byte PSC."""
    size, _suffix, number = 1024, "28", 0x33
    _psc_size, _verify, _change, _read_psc, _counter = 2, "comp_key28", "modify_key28", "read_key28", "read_counter28"

    def read_protection(self, address=0, length=None):
        """Data and protection of each address: a list of (byte, protected)."""
        length = self._range(address, length)
        out = _out(2 * length)
        _check("readp_28", _lib().readp_28(0, address, length, out))
        raw = bytes(out[:2 * length])
        return [(raw[2 * i], raw[2 * i + 1] == 0) for i in range(length)]

    def protect(self, address, data):
        """Write data at address and protect those bytes for good."""
        source, length = _buffer(data)
        self._range(address, length)
        _check("writep_28", _lib().writep_28(0, address, length, source))


class AT45D041(Card):
    """AT45D041 flash: 2048 pages of 264 bytes, addressed as one range."""
    PAGE = 264
    size, _suffix, number = 2048 * 264, "45d041", 0x0B

    def read(self, address=0, length=None):
        length = self._range(address, length)
        out = _out(length)
        page, offset = divmod(address, self.PAGE)
        _check("read_45d041", _lib().read_45d041(0, page, offset, length, out))
        return bytes(out[:length])

    def write(self, address, data):
        source, length = _buffer(data)
        self._range(address, length)
        page, offset = divmod(address, self.PAGE)
        _check("write_45d041", _lib().write_45d041(0, page, offset, length, source))

    def status_register(self):
        """The flash chip's status register."""
        out = _out(1)
        _check("readreg_45d041", _lib().readreg_45d041(0, out))
        return out[0]


def _eeprom(name, size, number):
    doc = "%s I2C EEPROM: %d bytes." % (name, size)
    return type("C" + name, (Card,), {"size": size, "_suffix": name.lower(), "number": number, "__doc__": doc})


C24C01A = _eeprom("24C01A", 128, 1)
C24C02 = _eeprom("24C02", 256, 2)
C24C04 = _eeprom("24C04", 512, 3)
C24C08 = _eeprom("24C08", 1024, 4)
C24C16 = _eeprom("24C16", 2048, 5)
C24C32 = _eeprom("24C32", 4096, 6)
C24C64 = _eeprom("24C64", 8192, 7)

#: Every family class by its name as the pexan tool spells it.
FAMILIES = {
    "sle4442": SLE4442, "sle4428": SLE4428, "at45d041": AT45D041,
    "24c01a": C24C01A, "24c02": C24C02, "24c04": C24C04, "24c08": C24C08,
    "24c16": C24C16, "24c32": C24C32, "24c64": C24C64,
}
_BY_NUMBER = {family.number: family for family in FAMILIES.values()}
