"""The pexan module against the library and the simulated reader, on the
serial side (pty) and the USB side."""
import pytest

import pexan


def test_status_text_and_error_carry_the_library_sentence():
    text = pexan.status_text(-15)
    assert text and text == pexan.status_text(-15)
    error = pexan.PexanError("comp_key", -15)
    assert (error.code, error.text, error.call) == (-15, text, "comp_key")
    assert str(error) == "comp_key failed: %s [-15]" % text
    assert pexan.status_text(0) == "success"


def test_hex_conversions_go_both_ways():
    assert pexan.hex_to_bytes("a1B2c3") == b"\xa1\xb2\xc3"
    assert pexan.bytes_to_hex(b"\x00\x7f\xff") == "007FFF"
    with pytest.raises(pexan.PexanError) as raised:
        pexan.hex_to_bytes("zz")
    assert raised.value.code == -18
    with pytest.raises(ValueError):
        pexan.hex_to_bytes("abc")


@pytest.mark.parametrize("key, plain, cipher", [
    ("133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"),
    ("0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"),
])
def test_des_known_answers(key, plain, cipher):
    key, plain, cipher = (bytes.fromhex(x) for x in (key, plain, cipher))
    assert pexan.encrypt(key, plain) == cipher
    assert pexan.decrypt(key, cipher) == plain


def test_des_pads_a_partial_block_and_wants_an_8_byte_key():
    key = bytes(range(8))
    assert pexan.encrypt(key, b"abc") == pexan.encrypt(key, b"abc\0\0\0\0\0")
    with pytest.raises(ValueError):
        pexan.encrypt(b"short", b"data")


def test_a_port_that_cannot_be_opened_raises_with_code_and_reason(tmp_path):
    with pytest.raises(pexan.PexanError) as raised:
        pexan.Reader(str(tmp_path / "no-such-port"))
    assert raised.value.code < 0
    assert raised.value.call == "open_reader"
    assert raised.value.text in str(raised.value)


@pytest.mark.cards("sle4442:psc=123456")
def test_sle4442_read_verify_write_change(reader):
    assert pexan.library_version() == "PXCARDDLL--VER1.21"
    assert reader.card_present()
    card = reader.detect()
    assert isinstance(card, pexan.SLE4442)
    reader.power_on()
    assert card.check()
    assert not pexan.SLE4428(reader).check()
    assert card.read(0, 4) == b"\xa2\x13\x10\x91"
    assert len(card.read()) == 256

    assert card.attempts() == 3
    with pytest.raises(pexan.PexanError) as refused:
        card.verify(b"\x00\x00\x00")
    assert refused.value.code == -15
    assert card.attempts() == 2
    card.verify(bytes.fromhex("123456"))
    assert card.attempts() == 3

    card.write(0x40, b"\x01\x02\x03")
    assert card.read(0x40, 3) == b"\x01\x02\x03"
    card.change_psc(bytes.fromhex("A1B2C3"))
    assert card.read_psc() == bytes.fromhex("A1B2C3")
    reader.power_off()
    reader.power_on()
    card.verify(bytes.fromhex("A1B2C3"))
    assert len(card.read_protection()) == 4


@pytest.mark.cards("24c02")
def test_eeprom_round_trip_and_family(reader):
    card = reader.detect()
    assert type(card) is pexan.C24C02
    assert card.check()
    card.write(10, b"hello")
    assert card.read(10, 5) == b"hello"
    with pytest.raises(ValueError):
        card.read(250, 10)


def test_no_card_is_told(simulator, monkeypatch):
    monkeypatch.setenv("CH375_SIM", simulator.socket)
    with pexan.Reader("usb") as reader:
        assert not reader.card_present()
        assert reader.detect() is None
    reader.close()  # a second close does nothing


@pytest.mark.cards("sle4428:psc=1234")
def test_sle4428_psc_write_and_protection(reader):
    card = reader.detect()
    assert type(card) is pexan.SLE4428
    reader.power_on()
    card.verify(bytes.fromhex("1234"))
    card.write(100, b"\x11\x22")
    card.protect(102, b"\x33")
    assert card.read_protection(100, 3) == [(0x11, False), (0x22, False), (0x33, True)]
    with pytest.raises(ValueError):
        card.verify(b"\x12\x34\x56")


@pytest.mark.cards("at45d041")
def test_at45d041_addresses_run_across_pages(reader):
    card = reader.detect()
    assert type(card) is pexan.AT45D041
    data = bytes(range(40))
    card.write(264 - 20, data)  # the last 20 bytes of page 0, the first 20 of page 1
    assert card.read(264 - 20, 40) == data
    assert isinstance(card.status_register(), int)


@pytest.mark.cards("sle4442")
def test_reader_commands(reader):
    assert reader.version()
    reader.beep(100)
    with pytest.raises(ValueError):
        reader.beep(40000)
    assert reader.address() == 0
