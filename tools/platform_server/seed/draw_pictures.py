#!/usr/bin/env python3
"""Draws the seed's PNG pictures with the standard library only (zlib for the image data).

Run it in the seed folder to write files/warndreieck.png and files/rettungsgasse.png again.
"""
import struct
import zlib


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type: none
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def inside_triangle(x, y, top, left, right):
    (x1, y1), (x2, y2), (x3, y3) = top, left, right
    d1 = (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2)
    d2 = (x - x3) * (y2 - y3) - (x2 - x3) * (y - y3)
    d3 = (x - x1) * (y3 - y1) - (x3 - x1) * (y - y1)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def warning_triangle(x, y):
    # A warning triangle standing on a grey road behind a car.
    if inside_triangle(x, y, (128, 20), (18, 210), (238, 210)):
        if inside_triangle(x, y, (128, 62), (52, 192), (204, 192)):
            return (250, 250, 250)
        return (214, 32, 38)
    if y > 200:
        return (96, 96, 96)
    return (190, 214, 236)


def rescue_lane(x, y):
    # Three lanes from above: cars keep left and right of a free lane between the left and the middle lane.
    lane = x // 80
    if x % 80 < 4:
        return (255, 255, 255)
    car_left = lane == 0 and 12 < x % 80 < 44 and (y // 70) % 2 == 0 and 10 < y % 70 < 58
    car_right = lane in (1, 2) and 40 < x % 80 < 72 and (y // 70) % 2 == 0 and 10 < y % 70 < 58
    if car_left or car_right:
        return (30, 99, 198) if lane != 2 else (224, 161, 0)
    if 44 <= x % 80 <= 76 and lane == 0 or lane == 1 and x % 80 < 36:
        return (120, 120, 120)  # the free lane
    return (88, 88, 88)


if __name__ == "__main__":
    png("files/warndreieck.png", 256, 224, warning_triangle)
    png("files/rettungsgasse.png", 240, 280, rescue_lane)
