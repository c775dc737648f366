#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Small, made from nothing but this script, and deterministic: run it again
after changing it and commit what changed. The fuzzers grow their own
corpora from these at run time (tools/fuzz.sh keeps those out of the tree).
"""
import os
import shutil
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus")
WIDTH, HEIGHT = 342, 134


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, depth, colour, rows, plte=None, interlace=0, cut=None):
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if plte is not None:
        data += chunk(b"PLTE", plte)
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    return data if cut is None else data[:cut]


def rows(width, height, samples, pixel):
    return b"".join(b"\0" + b"".join(pixel(x, y) for x in range(width)) for y in range(height))


def sub_rows(width, height, samples, pixel):
    # The Sub filter (ISO/IEC 15948, 9.2) keeps gradients small once compressed.
    out = b""
    for y in range(height):
        raw = b"".join(pixel(x, y) for x in range(width))
        out += b"\1" + bytes((raw[i] - (raw[i - samples] if i >= samples else 0)) % 256 for i in range(len(raw)))
    return out


def tiles(x, y):
    return bytes(((x // 22) * 16 % 256, (y // 17) * 32 % 256, 40))


def png_file():
    rgb = rows(WIDTH, HEIGHT, 3, tiles)
    rgba = rows(WIDTH, HEIGHT, 4, lambda x, y: tiles(x, y) + bytes((255 - x % 2,)))
    many = sub_rows(WIDTH, HEIGHT, 3, lambda x, y: bytes((x % 256, y, 0)))
    palette = bytes(v for i in range(256) for v in (i, 255 - i, i // 2))
    indexed = rows(WIDTH, HEIGHT, 1, lambda x, y: bytes(((x + y) % 256,)))
    grey = rows(WIDTH, HEIGHT, 1, lambda x, y: bytes((x % 256,)))
    deep = rows(WIDTH, HEIGHT, 6, lambda x, y: bytes((0, x // 32, 0, y // 32, 0, 7)))
    return {
        "rgb.png": png(WIDTH, HEIGHT, 8, 2, rgb),
        "rgba.png": png(WIDTH, HEIGHT, 8, 6, rgba),
        "many-colours.png": png(WIDTH, HEIGHT, 8, 2, many),
        "paletted.png": png(WIDTH, HEIGHT, 8, 3, indexed, palette),
        "grey.png": png(WIDTH, HEIGHT, 8, 0, grey),
        "sixteen-bit.png": png(WIDTH, HEIGHT, 16, 2, deep),
        "wrong-size.png": png(2, 2, 8, 2, rows(2, 2, 3, tiles)),
        "truncated.png": png(WIDTH, HEIGHT, 8, 2, rgb, cut=200),
        "not-a-png.txt": b"GIF89a not a picture at all\n",
    }


def png_rows():
    # Byte 0 picks the format (see the target), byte 1 the flags.
    seeds = {}
    body = bytes(range(256)) * 2
    for fmt in range(7):
        for flags in (0, 2, 6, 3, 8, 16 | 2):
            seeds["format%d-flags%d" % (fmt, flags)] = bytes((fmt, flags)) + body
    return seeds


def conversion():
    # Read by a FuzzedDataProvider: numbers from the end, pixels from the start.
    seeds = {}
    for n, length in enumerate((0, 7, 64, 300, 1500)):
        seeds["bytes-%d" % n] = bytes((i * 37 + n) % 256 for i in range(length))
    seeds["black-and-white"] = bytes([0] * 48 + [255] * 48) + bytes((1, 3, 20, 10))
    return seeds


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return data + struct.pack("<H", crc)


def stream_parser():
    single = crc16(bytes((1, 6)) + struct.pack(">HH", 12901, 1))
    block = crc16(bytes((1, 16)) + struct.pack(">HHB", 16000, 32, 64) + b"Ola, operador".ljust(64, b"\0"))
    command = crc16(bytes((1, 6)) + struct.pack(">HH", 27001, 1))
    return {
        "requests": single + block,
        "command": command + bytes(range(256)) * 4,
        "noise": bytes((i * 131) % 256 for i in range(400)),
        "mixed": b"\x01\x10\x3e" + single + b"\xff" * 9 + block + command,
    }


def text_registers():
    # Two lines for ConsumeRandomLengthString: a backslash and one more byte
    # end the first line.
    lines = [
        ("Olá, operador".encode(), "Linha 2: ç".encode()),
        (b"", b""),
        (b"A" * 40, ("B" * 31 + "é").encode()),
        ("preço €".encode(), "日本".encode()),
        (b"broken \xff\xfe\xc3", b"x"),
        (b"nul\0inside", b"tab\tand\\backslash"),
    ]
    seeds = {}
    for n, (first, second) in enumerate(lines):
        seeds["lines-%d" % n] = first.replace(b"\\", b"\\\\") + b"\\n" + second
    return seeds


def bmp(width, height, pixel):
    # Windows bitmap, 24 bits, rows bottom-up and padded to four bytes.
    stride = (width * 3 + 3) // 4 * 4
    body = b"".join(
        b"".join(pixel(x, y)[::-1] for x in range(width)) + b"\0" * (stride - width * 3)
        for y in reversed(range(height)))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(body), 0, 0, 14 + len(header)) + header + body


def prepare_reader():
    small = lambda x, y: bytes((x * 40 % 256, y * 60 % 256, 128))
    return {
        "small.png": png(6, 4, 8, 2, rows(6, 4, 3, small)),
        "alpha.png": png(5, 3, 8, 6, rows(5, 3, 4, lambda x, y: small(x, y) + bytes((x * 50,)))),
        "small.bmp": bmp(7, 5, small),
        "tall.ppm": b"P6\n2 9\n255\n" + bytes(range(54)),
        "huge-header.png": png(30000, 30000, 8, 2, b"", cut=33),
        "cut.png": png(6, 4, 8, 2, rows(6, 4, 3, small), cut=50),
    }


def prepare_svg():
    head = b"<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    return {
        "shapes.svg": head + b"viewBox='0 0 80 40'><rect width='40' height='40' fill='#c02010'/>"
                      b"<circle cx='60' cy='20' r='15' fill='blue' stroke='black'/>"
                      b"<path d='M0 0 L80 40' stroke='green' stroke-width='2'/></svg>",
        "text.svg": head + b"width='120' height='30'><text x='4' y='22' font-size='20'>Logo</text></svg>",
        "uses.svg": head + b"width='20' height='20'><defs><g id='a'><rect width='2' height='2'/></g>"
                    b"<g id='b'><use xlink:href='#a'/><use xlink:href='#a' x='3'/></g></defs>"
                    b"<use xlink:href='#b'/><use xlink:href='#b' y='5'/></svg>",
        "gradient.svg": head + b"width='50' height='10'><defs><linearGradient id='g'>"
                        b"<stop offset='0' stop-color='white'/><stop offset='1' stop-color='navy'/>"
                        b"</linearGradient></defs><rect width='50' height='10' fill='url(#g)'/></svg>",
        "image-href.svg": head + b"width='10' height='10'><image xlink:href='x.png' width='10' height='10'/>"
                          b"<image href='data:image/png;base64,iVBORw0KGgo=' width='5' height='5'/></svg>",
        "entities.svg": b"<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aa'>]>" + head +
                        b"width='9' height='9'><text>&a;</text></svg>",
        "huge-viewbox.svg": head + b"viewBox='0 0 1e9 1e9'><rect width='5e8' height='1e9'/></svg>",
    }


def main():
    for target, seeds in (
        ("png_file", png_file()),
        ("png_rows", png_rows()),
        ("conversion", conversion()),
        ("stream_parser", stream_parser()),
        ("text_registers", text_registers()),
        ("prepare_reader", prepare_reader()),
        ("prepare_svg", prepare_svg()),
    ):
        folder = os.path.join(ROOT, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
