#!/usr/bin/env python3
"""Writes small seed inputs for the fuzz targets into fuzz/corpus/<target>/ (needs Pillow).

The readers get tiny pictures in the depths and codings each format offers; the decoder targets
get the coded data of such pictures behind the few mode bytes their targets read first (see the
comments at the top of lzw_fuzz.cpp, packbits_fuzz.cpp and ccitt_fuzz.cpp).
"""
import io
import os
import struct
import sys
import zlib

from PIL import Image, ImageDraw

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def picture(mode, size=(13, 7)):
    im = Image.new("RGB", size, (250, 250, 250))
    d = ImageDraw.Draw(im)
    d.rectangle([2, 1, size[0] - 3, size[1] - 2], fill=(200, 30, 40))
    d.line([0, size[1] - 1, size[0] - 1, 0], fill=(10, 90, 220))
    if mode == "1":
        return im.convert("1")
    if mode == "P":
        return im.convert("P", palette=Image.ADAPTIVE, colors=5)
    return im.convert(mode)


def save(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def encoded(im, fmt, **kw):
    out = io.BytesIO()
    im.save(out, fmt, **kw)
    return out.getvalue()


def tiff_strip(data):
    """The first strip of a little- or big-endian TIFF (offset and count from the first IFD)."""
    endian = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(endian + "I", data[4:8])[0]
    n = struct.unpack(endian + "H", data[ifd:ifd + 2])[0]
    offset = count = None
    for i in range(n):
        tag, typ, cnt, value = struct.unpack(endian + "HHII", data[ifd + 2 + 12 * i: ifd + 14 + 12 * i])
        if typ == 3 and cnt == 1:
            value = struct.unpack(endian + "H", data[ifd + 10 + 12 * i: ifd + 12 + 12 * i])[0]
        if tag == 273:
            offset = value if cnt == 1 else struct.unpack(endian + "I", data[value:value + 4])[0]
        if tag == 279:
            count = value if cnt == 1 else struct.unpack(endian + "I", data[value:value + 4])[0]
    return data[offset:offset + count]


def packbits(row):
    out = bytearray()
    i = 0
    while i < len(row):
        j = i
        while j < len(row) and j - i < 128 and row[j] == row[i]:
            j += 1
        if j - i >= 3:
            out += bytes([257 - (j - i), row[i]])
            i = j
            continue
        j = i
        while j < len(row) and j - i < 128 and not (j + 2 < len(row) and row[j] == row[j + 1] == row[j + 2]):
            j += 1
        out += bytes([j - i - 1]) + bytes(row[i:j])
        i = j
    return bytes(out)


# Small files whose headers claim a picture near the fuzz targets' 16-megapixel budget; their data
# covers only a little of it (ends early, or is shared between strips).
SIDE = 4000


def bombs():
    # RLE8 bitmap, palette entry 0 white: a few runs, then end of bitmap.
    pal = b"".join(struct.pack("<I", 0xFFFFFF if i == 0 else i * 0x010101) for i in range(256))
    rle = b"".join(bytes([255, k + 1]) for k in range(8)) + b"\0\0"
    rle = rle * 3 + b"\0\1"
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 8, 1, len(rle), 0, 0, 256, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + 40 + 1024 + len(rle), 0, 0, 14 + 40 + 1024)
    save("bmp", "bomb-rle8.bmp", head + info + pal + rle)
    # RLE4 the same way, with a move escape.
    rle4 = b"\x10\x12\0\2\5\7\x08\x34" + b"\0\0\0\1"
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 4, 2, len(rle4), 0, 0, 16, 0)
    head = b"BM" + struct.pack("<IHHI", 14 + 40 + 64 + len(rle4), 0, 0, 14 + 40 + 64)
    save("bmp", "bomb-rle4.bmp", head + info + pal[:64] + rle4)
    # PCX, 8 bits and 4 bits (white entry 0), 16 bytes of run-length data.
    for bits, name in ((8, "bomb-8.pcx"), (4, "bomb-4-white.pcx")):
        h = bytearray(128)
        h[0:4] = bytes([10, 5, 1, bits])
        struct.pack_into("<HHHH", h, 4, 0, 0, SIDE - 1, SIDE - 1)
        h[16:19] = b"\xff\xff\xff"
        h[65] = 1
        struct.pack_into("<H", h, 66, SIDE if bits == 8 else SIDE // 2)
        save("pcx", name, bytes(h) + b"\xff\x80" * 8)
    # JPEG: a real one whose frame header claims the big size, cut inside its scan.
    jpg = bytearray(encoded(picture("RGB", (16, 16)), "JPEG"))
    sof = jpg.index(b"\xff\xc0")
    struct.pack_into(">HH", jpg, sof + 5, SIDE, SIDE)
    sos = jpg.index(b"\xff\xda")
    save("jpeg", "bomb-truncated.jpg", bytes(jpg[:sos + 2 + struct.unpack(">H", jpg[sos + 2:sos + 4])[0] + 16]))
    # GIF: the LZW data of a small picture under a big image descriptor, no terminator.
    gif = bytearray(encoded(picture("P"), "GIF"))
    struct.pack_into("<HH", gif, 6, SIDE, SIDE)
    desc = gif.index(b"\x2c")
    struct.pack_into("<HH", gif, desc + 5, SIDE, SIDE)
    save("gif", "bomb-truncated.gif", bytes(gif[:-2]))
    # TIFF: every strip of 16 rows points at one LZW chunk.
    rps = 16
    chunk = tiff_strip(encoded(Image.new("L", (SIDE, rps), 0), "TIFF", compression="tiff_lzw"))
    strips = SIDE // rps
    entries = [(256, 4, 1, SIDE), (257, 4, 1, SIDE), (258, 3, 1, 8), (259, 3, 1, 5), (262, 3, 1, 1),
               (273, 4, strips, 0), (277, 3, 1, 1), (278, 4, 1, rps), (279, 4, strips, 0)]
    offsets_at = 8 + 2 + len(entries) * 12 + 4
    counts_at = offsets_at + strips * 4
    chunk_at = counts_at + strips * 4
    ifd = struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = offsets_at
        elif tag == 279:
            value = counts_at
        ifd += struct.pack("<HHII", tag, typ, count, value)
    body = ifd + b"\0\0\0\0" + struct.pack("<I", chunk_at) * strips + struct.pack("<I", len(chunk)) * strips
    save("tiff", "bomb-shared-strips.tif", b"II*\0" + struct.pack("<I", 8) + body + chunk)


def tiff_file(width, height, bits, samples, photometric, blocks, tags=(), tile=None, endian="<"):
    """A one-page TIFF holding `blocks` as they are: strips, or tiles of `tile` (width, length).
    `tags` are further (tag, type, values) entries; RATIONAL values are (numerator, denominator)."""
    sizes = {3: 2, 4: 4, 5: 8}
    entries = [(256, 4, [width]), (257, 4, [height]), (258, 3, [bits] * samples), (262, 3, [photometric]),
               (277, 3, [samples])] + list(tags)
    data = bytearray(b"II*\0" if endian == "<" else b"MM\0*") + b"\0\0\0\0"
    offsets = []
    for block in blocks:
        offsets.append(len(data))
        data += block
    if tile:
        entries += [(322, 3, [tile[0]]), (323, 3, [tile[1]]), (324, 4, offsets), (325, 4, [len(b) for b in blocks])]
    else:
        entries += [(273, 4, offsets), (279, 4, [len(b) for b in blocks])]
    entries.sort()
    packed = []
    for tag, typ, values in entries:
        if typ == 5:
            raw = b"".join(struct.pack(endian + "II", *v) for v in values)
        else:
            raw = b"".join(struct.pack(endian + ("H" if typ == 3 else "I"), v) for v in values)
        if len(raw) > 4:
            if len(data) & 1:
                data += b"\0"
            field = struct.pack(endian + "I", len(data))
            data += raw
        else:
            field = raw.ljust(4, b"\0")
        packed.append(struct.pack(endian + "HHI", tag, typ, len(values)) + field)
    if len(data) & 1:
        data += b"\0"
    struct.pack_into(endian + "I", data, 4, len(data))
    data += struct.pack(endian + "H", len(packed)) + b"".join(packed) + b"\0\0\0\0"
    return bytes(data)


def differences(rows, width, samples, size, endian):
    """Rows of samples as the horizontal predictor stores them (8- or 16-bit samples)."""
    fmt = endian + ("B" if size == 1 else "H") * (len(rows) // size)
    v = list(struct.unpack(fmt, rows))
    n = width * samples
    for start in range(0, len(v), n):
        for i in range(start + n - 1, start + samples - 1, -1):
            v[i] = (v[i] - v[i - samples]) & (0xFF if size == 1 else 0xFFFF)
    return struct.pack(fmt, *v)


def samples(width, height, count, size, endian, planes=False):
    """A picture of `count` samples per pixel; with `planes`, one bytes object per sample."""
    def value(x, y, s):
        v = (x * 40 + y * 17 + s * 90) & 0xFF
        return v if size == 1 else (v << 8) | ((x * 29 + y) & 0xFF)
    fmt = endian + ("B" if size == 1 else "H")
    if planes:
        return [b"".join(struct.pack(fmt, value(x, y, s)) for y in range(height) for x in range(width))
                for s in range(count)]
    return b"".join(struct.pack(fmt, value(x, y, s)) for y in range(height) for x in range(width) for s in range(count))


def layouts():
    """The layouts of scanners and image editors: Deflate (with the predictor), gray with alpha,
    16-bit gray and RGBA, planes in tiles, L*a*b* with its white point, and broken Deflate data."""
    w, h = 13, 7
    deflate, old_deflate, predictor, extra = (259, 3, [8]), (259, 3, [32946]), (317, 3, [2]), (338, 3, [2])
    for name, bits, count, photometric, comp, pred, endian, more in (
            ("deflate-gray-predictor", 8, 1, 1, deflate, True, "<", []),
            ("old-deflate-rgb-predictor", 8, 3, 2, old_deflate, True, ">", []),
            ("deflate-gray-alpha", 8, 2, 1, deflate, False, "<", [extra]),
            ("deflate-gray16-predictor", 16, 1, 1, deflate, True, ">", []),
            ("deflate-rgba16-predictor", 16, 4, 2, deflate, True, "<", [extra]),
            ("deflate-gray-alpha16", 16, 2, 0, deflate, False, ">", [extra])):
        rows = samples(w, h, count, bits // 8, endian)
        if pred:
            rows = differences(rows, w, count, bits // 8, endian)
        half = len(rows) // h * 4
        blocks = [zlib.compress(rows[:half]), zlib.compress(rows[half:])]
        tags = [comp, (278, 3, [4])] + ([predictor] if pred else []) + more
        save("tiff", name + ".tif", tiff_file(w, h, bits, count, photometric, blocks, tags, endian=endian))
    # Planes in tiles of 8 x 8 (the picture is 13 x 7): 8-bit RGBA with Deflate, 16-bit RGB raw.
    for name, bits, count, comp in (("tiled-planar-deflate", 8, 4, [deflate, extra]),
                                    ("tiled-planar-16", 16, 3, [])):
        size = bits // 8
        planes = samples(w, h, count, size, "<", planes=True)
        tiles = []
        for plane in planes:
            for tx in (0, 8):
                tile = b""
                for y in range(8):
                    row = plane[(y * w + tx) * size:(y * w + min(tx + 8, w)) * size] if y < h else b""
                    tile += row.ljust(8 * size, b"\0")
                tiles.append(zlib.compress(tile) if comp else tile)
        tags = comp + [(284, 3, [2])]
        save("tiff", name + ".tif", tiff_file(w, h, bits, count, 2, tiles, tags, tile=(8, 8)))
    # L*a*b* with a D65 white point.
    lab = bytes(v for i in range(w * h) for v in ((i * 19) & 0xFF, (i * 7) & 0xFF, (i * 11) & 0xFF))
    save("tiff", "lab-whitepoint.tif", tiff_file(w, h, 8, 3, 8, [lab], [(318, 5, [(3127, 10000), (3290, 10000)])]))
    # Deflate data that stops early and data whose second block is of the reserved type.
    stream = zlib.compress(samples(w, h, 1, 1, "<"))
    save("tiff", "deflate-truncated.tif", tiff_file(w, h, 8, 1, 1, [stream[:len(stream) // 2]], [deflate]))
    bad = bytearray(zlib.compress(samples(w, h, 1, 1, "<")))
    bad[2] = 0x07
    save("tiff", "deflate-bad-block.tif", tiff_file(w, h, 8, 1, 1, [bytes(bad)], [deflate]))
    # A picture near the targets' budget whose one Deflate strip holds a single row.
    save("tiff", "bomb-deflate-short.tif", tiff_file(SIDE, SIDE, 8, 1, 1, [zlib.compress(bytes(SIDE))], [deflate]))


def main():
    for mode in ("1", "P", "L", "RGB"):
        save("bmp", f"{mode.lower()}.bmp", encoded(picture(mode), "BMP"))
        save("pcx", f"{mode.lower()}.pcx", encoded(picture(mode), "PCX"))
        save("png", f"{mode.lower()}.png", encoded(picture(mode), "PNG"))
        save("png", f"{mode.lower()}-interlaced.png", encoded(picture(mode), "PNG", interlace=1))
        for comp in ("raw", "tiff_lzw", "packbits"):
            save("tiff", f"{mode.lower()}-{comp}.tif", encoded(picture(mode), "TIFF", compression=comp))
    save("png", "rgba.png", encoded(picture("RGBA"), "PNG"))
    save("tiff", "rgba-lzw.tif", encoded(picture("RGBA"), "TIFF", compression="tiff_lzw"))
    save("tiff", "g4.tif", encoded(picture("1", (40, 9)), "TIFF", compression="group4"))
    save("tiff", "g3.tif", encoded(picture("1", (40, 9)), "TIFF", compression="group3"))
    save("tiff", "jpeg.tif", encoded(picture("RGB", (16, 16)), "TIFF", compression="jpeg"))
    save("tiff", "tiled.tif", encoded(picture("RGB", (40, 40)), "TIFF", tile=(16, 16)))
    save("gif", "plain.gif", encoded(picture("P"), "GIF"))
    save("gif", "interlaced.gif", encoded(picture("P", (9, 21)), "GIF", interlace=1))
    frames = [picture("P"), picture("P").transpose(Image.FLIP_LEFT_RIGHT)]
    save("gif", "frames.gif", encoded(frames[0], "GIF", save_all=True, append_images=frames[1:],
                                      transparency=0, duration=50))
    save("jpeg", "baseline.jpg", encoded(picture("RGB", (19, 11)), "JPEG", quality=60))
    save("jpeg", "progressive.jpg", encoded(picture("RGB", (19, 11)), "JPEG", progressive=True))
    save("jpeg", "gray.jpg", encoded(picture("L", (9, 9)), "JPEG"))
    save("jpeg", "cmyk.jpg", encoded(picture("CMYK", (9, 9)), "JPEG"))

    bombs()
    layouts()

    # The decoders alone: GIF LZW (mode 1, 3 interlaced), TIFF LZW (mode 0).
    gif = encoded(picture("P"), "GIF")
    start = gif.index(b"\x2c") + 10
    save("lzw", "gif.bin", bytes([1, 12, 6]) + gif[start:])
    save("lzw", "gif-interlaced.bin", bytes([3, 12, 6]) + gif[start:])
    strip = tiff_strip(encoded(picture("L"), "TIFF", compression="tiff_lzw"))
    save("lzw", "tiff.bin", bytes([0, 0, 12]) + strip)
    # PackBits: first byte n gives rows of 1 + 3n bytes.
    row = bytes([0] * 10 + [1, 2, 3] + [7] * 6)
    save("packbits", "rows.bin", bytes([6]) + packbits(row) * 3)
    # Fax: scheme bits, then the width minus one.
    for name, comp, mode in (("g4", "group4", 2), ("g3", "group3", 1)):
        strip = tiff_strip(encoded(picture("1", (40, 9)), "TIFF", compression=comp))
        save("ccitt", f"{name}.bin", bytes([mode, 0, 39]) + strip)
    return 0


if __name__ == "__main__":
    sys.exit(main())
