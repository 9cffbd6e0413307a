"""Small picture writers for the data generators of tools/: PNG (RGBA) and
GIF (up to 256 colours), written with the standard library only."""
import struct
import zlib


def png_bytes(width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    return data + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def _lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0
    size = min_size + 1

    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    put(clear)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        put(table[w])
        if nxt < 4096:
            table[wk] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            put(clear)
            table = {(i,): i for i in range(clear)}
            nxt, size = end + 1, min_size + 1
        w = (k,)
    if w:
        put(table[w])
    put(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif_bytes(width, height, pixel, transparent=None):
    """pixel(x, y) -> (r, g, b); at most 256 distinct colours. transparent:
    a colour that becomes see-through."""
    colours, index, indices = [], {}, []
    for y in range(height):
        for x in range(width):
            c = tuple(pixel(x, y))
            if c not in index:
                if len(colours) == 256:
                    raise ValueError("more than 256 colours")
                index[c] = len(colours)
                colours.append(c)
            indices.append(index[c])
    bits = max(1, (len(colours) - 1).bit_length())
    table = b"".join(bytes(c) for c in colours) + b"\0\0\0" * ((1 << bits) - len(colours))
    data = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0) + table
    if transparent is not None and tuple(transparent) in index:
        data += b"\x21\xf9\x04\x01\x00\x00" + bytes([index[tuple(transparent)]]) + b"\x00"
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_size = max(2, bits)
    body = _lzw(indices, min_size)
    data += bytes([min_size]) + b"".join(bytes([len(body[i:i + 255])]) + body[i:i + 255] for i in range(0, len(body), 255))
    return data + b"\x00\x3b"


def hexrgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))
