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


class Bits:
    """Entropy-coded JPEG data: bits from the most significant, a 0 stuffed
    after each 0xFF byte (ITU-T T.81, F.1.2.3), padded with ones."""

    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]

    def data(self):
        bits = self.bits + [1] * (-len(self.bits) % 8)
        out = bytearray()
        for i in range(0, len(bits), 8):
            byte = int("".join(map(str, bits[i:i + 8])), 2)
            out.append(byte)
            if byte == 0xFF:
                out.append(0)
        return bytes(out)


def segment(marker, body):
    return bytes((0xFF, marker)) + struct.pack(">H", len(body) + 2) + body


def progressive_jpeg(width, height, scans):
    """A grey progressive JPEG of one flat colour: each scan is (Ss, Se, Ah, Al)
    (ITU-T T.81, G.1). Every block's DC difference and every AC band is zero,
    so a scan costs the decoder a pass over every block and the file almost
    nothing: one bit a block for DC, 15 bits for 32767 blocks of AC."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    out = b"\xff\xd8" + segment(0xDB, b"\0" + b"\1" * 64)
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\1\x11\0")
    # One code of length 1 in each table: DC category 0, AC EOB14 (a run of
    # 2^14 blocks plus 14 more bits).
    out += segment(0xC4, b"\x00" + b"\1" + b"\0" * 15 + b"\x00")
    out += segment(0xC4, b"\x10" + b"\1" + b"\0" * 15 + b"\xe0")
    for ss, se, ah, al in scans:
        out += segment(0xDA, bytes((1, 1, 0x00, ss, se, ah << 4 | al)))
        bits = Bits()
        if ss == 0:
            bits.put(0, blocks)  # the DC code 0, or one refinement bit, a block
        else:
            for _ in range((blocks + 32766) // 32767):
                bits.put(0, 1)
                bits.put(0x3FFF, 14)
        out += bits.data()
    return out + b"\xff\xd9"


def encoder_scans(bands):
    """A progression as an encoder writes one: DC, then each AC band in two
    halves of precision."""
    scans = [(0, 0, 0, 1), (0, 0, 1, 0)]
    scans += [(ss, se, 0, 1) for ss, se in bands] + [(ss, se, 1, 0) for ss, se in bands]
    return scans


def scan_bomb_scans():
    # DC whole, then every AC coefficient on its own, refined one bit at a
    # time: 1 + 63 x 14 scans, all of them valid.
    scans = [(0, 0, 0, 0)]
    for k in range(1, 64):
        scans += [(k, k, 0, 13)] + [(k, k, ah, ah - 1) for ah in range(13, 0, -1)]
    return scans


def tiff(width, height, samples, compression, strip):
    """A little-endian TIFF (TIFF 6.0) of one strip."""
    entries = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, compression),
               (262, 3, 2 if samples >= 3 else 1), (273, 4, 0), (277, 3, samples),
               (278, 4, height), (279, 4, len(strip))]
    ifd_size = 2 + 12 * len(entries) + 4
    data_at = 8 + ifd_size
    ifd = struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        value = data_at if tag == 273 else value
        packed = struct.pack("<HI", value, 0)[:4] if kind == 3 else struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, 1) + packed
    return b"II*\0" + struct.pack("<I", 8) + ifd + b"\0\0\0\0" + strip


def xbm(width, height, values):
    text = "#define x_width %d\n#define x_height %d\nstatic char x_bits[] = {\n" % (width, height)
    return (text + ",".join("0x%02x" % v for v in values) + "};\n").encode()


def rle8_bmp(width, height, cut=None):
    """A paletted BMP whose rows are run-length coded (BMP RLE8): stripes
    of runs of 40 pixels, each row closed by an end of line."""
    body = b""
    for y in range(height):
        for x in range(0, width, 40):
            body += bytes((min(40, width - x), (x // 40 + y) % 4))
        body += b"\0\0"
    body += b"\0\1"
    palette = b"\0\0\xff\0" + b"\0\xff\0\0" + b"\xff\0\0\0" + b"\xff\xff\xff\0"
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(body), 2835, 2835, 4, 0)
    offset = 14 + len(header) + len(palette)
    data = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + header + palette + body
    return data if cut is None else data[:cut]


def bmp_header_only(width, height):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) + header


def webp_lossless_header(width, height):
    # VP8L (WebP lossless bitstream, 3.2): signature, 14 bits each of
    # width - 1 and height - 1, then a few bytes of nothing.
    bits = (width - 1) | (height - 1) << 14
    chunk = b"\x2f" + struct.pack("<I", bits) + b"\0" * 7
    return b"RIFF" + struct.pack("<I", 4 + 8 + len(chunk)) + b"WEBP" + b"VP8L" + struct.pack("<I", len(chunk)) + chunk


def gif_canvas(width, height, frame_width, frame_height):
    # A two-colour GIF89a whose screen is width x height, with one frame.
    return (b"GIF89a" + struct.pack("<HH", width, height) + b"\x80\0\0" + b"\0\0\0\xff\xff\xff"
            + b"," + struct.pack("<HHHH", 0, 0, frame_width, frame_height) + b"\0"
            + b"\2\2\x44\x01\0" + b";")


def red_palette_png(width, height, transparent):
    """A 1-bit paletted PNG, red on the left; with transparent, the right
    half is palette entry 1, fully transparent (tRNS)."""
    row_bytes = (width + 7) // 8
    half = width // 2
    row = bytes(0xFF if transparent and x * 8 >= half else 0 for x in range(row_bytes))
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 3, 0, 0, 0))
    data += chunk(b"PLTE", b"\xff\0\0\0\0\xff")
    if transparent:
        data += chunk(b"tRNS", b"\xff\0")
    data += chunk(b"IDAT", zlib.compress((b"\0" + row) * height, 9)) + chunk(b"IEND", b"")
    return data


def deep_png(width, height):
    # 16-bit RGB of one colour, compressed as far as Deflate goes.
    raw = (b"\0" + b"\x12\x34" * 3 * width) * height
    return png_raw(width, height, 16, 2, raw)


def png_raw(width, height, depth, colour, raw):
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
    return data + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def hostile(scale):
    """The kinds of file that cost a reader more than their size: scan bombs,
    tiny files of huge declared size, cut ones. scale 1 makes the seeds,
    larger scales the pictures of docs/performance.md."""
    side = 2000 * scale
    bands = [(1, 5), (6, 14), (15, 27), (28, 44), (45, 63)]
    return {
        "scan-bomb.jpg": progressive_jpeg(side, side, scan_bomb_scans()),
        "encoder-100-scans.jpg": progressive_jpeg(side, side * 3 // 4,
                                                  encoder_scans([(k, k) for k in range(1, 50)])),
        "encoder-12-scans.jpg": progressive_jpeg(side, side * 3 // 4, encoder_scans(bands)),
        "claims-81-megapixels.webp": webp_lossless_header(9000, 9000),
        "claims-64-megapixels.gif": gif_canvas(8000, 8000, 16, 16),
        "claims-81-megapixels.tif": tiff(9000, 9000, 3, 1, b"\0" * 64),
        "deflate-beyond-its-bytes.tif": tiff(9000, 9000, 3, 8, zlib.compress(b"\0" * (2_000_000 * scale), 9)),
        "claims-81-megapixels.xbm": xbm(9000, 9000, [0]),
        "cut.xbm": xbm(64, 64, [0x55] * 200),
        "claims-81-megapixels.bmp": bmp_header_only(9000, 9000),
        "rle-cut-at-2000-bytes.bmp": rle8_bmp(400 * scale, 300 * scale, cut=2000),
        "rle.bmp": rle8_bmp(40, 30),
        "sixteen-bit.png": deep_png(342 * scale, 134 * scale),
        # Large enough that a reader would decode it at a reduced scale.
        "red-palette.png": red_palette_png(2000 * scale, 1500 * scale, False),
        "red-palette-transparent.png": red_palette_png(2000 * scale, 1500 * scale, True),
    }


def hostile_large():
    """Pictures whose size their bytes can carry, only for measuring: a
    16-bit PNG of 48 megapixels at Deflate's best, 280 kB."""
    return {"sixteen-bit-48-megapixels.png": deep_png(8000, 6000)}


def zeros_deflate(count):
    """count zero bytes at Deflate's best, compressed a mebibyte at a time."""
    packer = zlib.compressobj(9)
    block = b"\0" * (1 << 20)
    out = []
    while count > 0:
        out.append(packer.compress(block[:min(count, len(block))]))
        count -= len(block)
    out.append(packer.flush())
    return b"".join(out)


def adam7_bytes(width, height, samples):
    """The filtered bytes of an interlaced picture (ISO/IEC 15948, 8.2)."""
    total = 0
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4),
                           (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)):
        w, h = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if w and h:
            total += (w * samples + 1) * h
    return total


def zeros_png(width, height, depth, interlace=0):
    samples = 3 * depth // 8
    raw = adam7_bytes(width, height, samples) if interlace else (width * samples + 1) * height
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 2, 0, 0, interlace))
    return data + chunk(b"IDAT", zeros_deflate(raw)) + chunk(b"IEND", b"")


def budget_kinds():
    """Files within every check of their format's bytes whose decoding costs
    the most, for tools/bench-prepare-hostile.sh: refused from their header
    or prepared within 2 s of CPU and 600 MiB."""
    palette = b"\0\0\xff\0" * 256
    body = b"\0\1"  # RLE8 whose bitmap ends at once
    header = struct.pack("<IiiHHIIiiII", 40, 10000, 10000, 1, 8, 1, len(body), 2835, 2835, 256, 0)
    offset = 14 + len(header) + len(palette)
    rle = b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + header + palette + body
    paths = "".join("<path d='M%d 0 L1000 400 L0 400 L10 20 L900 30 L20 390 L980 10 L500 400 Z' "
                    "fill='#%06x' fill-opacity='0.5'/>" % (i % 1000, i * 2654435761 & 0xffffff)
                    for i in range(66700))
    return {
        "rle-ending-at-once-10000x10000.bmp": rle,
        "one-strip-deflate-100-megapixels.tif": tiff(10000, 10000, 3, 8, zeros_deflate(300_000_000)),
        "one-column-1x100000000.tif": tiff(1, 100_000_000, 1, 8, zeros_deflate(100_000_000)),
        "zeros-100-megapixels.png": zeros_png(10000, 10000, 8),
        "zeros-100-megapixels-interlaced.png": zeros_png(10000, 10000, 8, 1),
        "zeros-40-megapixels.png": zeros_png(8000, 5000, 8),
        "zeros-40-megapixels-interlaced.png": zeros_png(8000, 5000, 8, 1),
        "sixteen-bit-30-megapixels.png": zeros_png(6000, 5000, 16),
        "sixteen-bit-24-megapixels.png": zeros_png(6000, 4000, 16),
        "paths-7-megabytes.svg": ("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 1000 400'>"
                                  + paths + "</svg>").encode(),
    }


def prepare_reader():
    small = lambda x, y: bytes((x * 40 % 256, y * 60 % 256, 128))
    seeds = {
        "small.png": png(6, 4, 8, 2, rows(6, 4, 3, small)),
        "alpha.png": png(5, 3, 8, 6, rows(5, 3, 4, lambda x, y: small(x, y) + bytes((x * 50,)))),
        "small.bmp": bmp(7, 5, small),
        "tall.ppm": b"P6\n2 9\n255\n" + bytes(range(54)),
        "huge-header.png": png(30000, 30000, 8, 2, b"", cut=33),
        "cut.png": png(6, 4, 8, 2, rows(6, 4, 3, small), cut=50),
        # Ends inside the header, before its sample depth and colour type.
        "header-cut-short.png": png(6, 32, 8, 2, b"", cut=25),
        "claims-100-megapixels.gif": gif_canvas(10000, 9999, 10000, 9999),
        "canvas-larger-than-its-frame.gif": gif_canvas(10000, 9999, 39, 10000),
    }
    seeds.update(hostile(1))
    return seeds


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
    if len(sys.argv) == 3 and sys.argv[1] == "--budget":
        # tools/make-fuzz-corpus.py --budget FOLDER: the costliest kinds that
        # pass the checks of their bytes, for measuring.
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, data in budget_kinds().items():
            with open(os.path.join(sys.argv[2], name), "wb") as out:
                out.write(data)
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "--hostile":
        # tools/make-fuzz-corpus.py --hostile SCALE FOLDER: the hostile kinds
        # at SCALE times the seeds' size, for measuring.
        os.makedirs(sys.argv[3], exist_ok=True)
        seeds = hostile(int(sys.argv[2]))
        if int(sys.argv[2]) > 1:
            seeds.update(hostile_large())
        for name, data in seeds.items():
            with open(os.path.join(sys.argv[3], name), "wb") as out:
                out.write(data)
        return 0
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
