#!/usr/bin/python3
"""Draws the program's bitmaps, icons and animation clip.

Usage: make_artwork.py OUTPUT_FOLDER

Everything is drawn here from simple shapes and the DejaVu fonts of Debian's fonts-dejavu-core:
a page with a folded corner and a bandage across it (the program's icon), a wrench (repair), and
blue banners that carry the program's name. Shapes are drawn four times larger and scaled down,
which smooths their edges; text is drawn at its final size so the font's own hinting applies.

The output is the same bytes on every run with the same Pillow, FreeType and fonts. The program
embeds the results; run this only to regenerate them.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
BOLD_FONT = os.path.join(FONT_FOLDER, "DejaVuSans-Bold.ttf")
REGULAR_FONT = os.path.join(FONT_FOLDER, "DejaVuSans.ttf")

PROGRAM_NAME = "Wexolt for Word"
TAG_LINE = "Repairs damaged Word documents"

# Supersampling factor for shapes.
SCALE = 4

BANNER_TOP = (46, 104, 178)
BANNER_BOTTOM = (20, 62, 122)
PANEL = (212, 228, 243)  # the main form's fill colour, so pictures on it blend in
INK = (24, 66, 128)
PAGE = (255, 255, 255)
FOLD = (190, 212, 236)
TEXT_LINE = (160, 178, 200)
BANDAGE = (233, 190, 146)
BANDAGE_EDGE = (178, 128, 84)
BANDAGE_PAD = (250, 232, 212)
STEEL = (120, 132, 148)
STEEL_DARK = (70, 80, 96)
GREEN = (38, 150, 60)
RED = (204, 40, 40)
GREY = (128, 128, 128)
MAGENTA = (255, 0, 255)  # the see-through colour of the status strip
TRANSPARENT = (0, 0, 0, 0)


# ---------------------------------------------------------------------------------------------
# Shapes on a supersampled canvas; coordinates are in final pixels and may be fractional.


class Canvas:
    def __init__(self, width, height, background=TRANSPARENT):
        self.width = width
        self.height = height
        self.image = Image.new("RGBA", (width * SCALE, height * SCALE), background)
        self.draw = ImageDraw.Draw(self.image)

    @staticmethod
    def _points(points):
        return [(x * SCALE, y * SCALE) for x, y in points]

    def polygon(self, points, fill, outline=None, width=1.0):
        self.draw.polygon(self._points(points), fill=fill)
        if outline is not None:
            closed = list(points) + [points[0]]
            self.polyline(closed, outline, width)

    def polyline(self, points, colour, width):
        scaled = self._points(points)
        self.draw.line(scaled, fill=colour, width=round(width * SCALE), joint="curve")
        for x, y in points:
            self.disc((x, y), width / 2, colour)

    def disc(self, centre, radius, fill):
        x, y = centre
        self.draw.ellipse([(x - radius) * SCALE, (y - radius) * SCALE,
                           (x + radius) * SCALE - 1, (y + radius) * SCALE - 1], fill=fill)

    def ring(self, centre, radius, colour, width):
        x, y = centre
        self.draw.ellipse([(x - radius) * SCALE, (y - radius) * SCALE,
                           (x + radius) * SCALE - 1, (y + radius) * SCALE - 1],
                          outline=colour, width=round(width * SCALE))

    def capsule(self, start, end, width, fill):
        """A bar with round ends from start to end."""
        (x0, y0), (x1, y1) = start, end
        length = math.hypot(x1 - x0, y1 - y0)
        nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny),
                      (x0 - nx, y0 - ny)], fill)
        self.disc(start, width / 2, fill)
        self.disc(end, width / 2, fill)

    def rectangle(self, box, fill):
        x0, y0, x1, y1 = box
        self.draw.rectangle([x0 * SCALE, y0 * SCALE, x1 * SCALE - 1, y1 * SCALE - 1], fill=fill)

    def paste_over(self, other):
        self.image.alpha_composite(other.image)

    def result(self):
        return self.image.resize((self.width, self.height), Image.Resampling.BOX)


def rotate(point, centre, angle):
    x, y = point[0] - centre[0], point[1] - centre[1]
    c, s = math.cos(angle), math.sin(angle)
    return (centre[0] + x * c - y * s, centre[1] + x * s + y * c)


# ---------------------------------------------------------------------------------------------
# Motifs, drawn into a box (left, top, size) so every picture scales them alike.


def page(canvas, left, top, width, height, lines=True):
    fold = width * 0.3
    edge = max(width / 16, 0.75)
    outline = [(left, top), (left + width - fold, top), (left + width, top + fold),
               (left + width, top + height), (left, top + height)]
    canvas.polygon(outline, PAGE + (255,), INK + (255,), edge)
    canvas.polygon([(left + width - fold, top), (left + width - fold, top + fold),
                    (left + width, top + fold)], FOLD + (255,), INK + (255,), edge)
    if lines:
        step = height / 7
        for row in range(2, 7):
            right = left + width * (0.62 if row == 2 else 0.82)
            canvas.capsule((left + width * 0.18, top + row * step),
                           (right, top + row * step), max(height / 26, 0.6), TEXT_LINE + (255,))


def bandage(canvas, start, end, width):
    canvas.capsule(start, end, width + max(width / 8, 0.5), BANDAGE_EDGE + (255,))
    canvas.capsule(start, end, width, BANDAGE + (255,))
    middle = ((start[0] + end[0]) / 2, (start[1] + end[1]) / 2)
    angle = math.atan2(end[1] - start[1], end[0] - start[0])
    half = width * 0.42
    corners = [rotate((middle[0] + dx, middle[1] + dy), middle, angle)
               for dx, dy in ((-half * 1.3, -half), (half * 1.3, -half), (half * 1.3, half),
                              (-half * 1.3, half))]
    canvas.polygon(corners, BANDAGE_PAD + (255,))


def wrench(canvas, handle_end, head_centre, width, colour=STEEL, edge=STEEL_DARK):
    """A wrench whose open jaw faces away from the handle."""
    angle = math.atan2(head_centre[1] - handle_end[1], head_centre[0] - handle_end[0])
    layer = Canvas(canvas.width, canvas.height)
    radius = width * 1.25
    for fill, grow in ((edge, max(width / 7, 0.5)), (colour, 0.0)):
        layer.capsule(handle_end, head_centre, width + 2 * grow, fill + (255,))
        layer.disc(head_centre, radius + grow, fill + (255,))
    # The jaw: a slot cut from the head's far side.
    jaw = width * 0.55
    slot = [(head_centre[0] - jaw * 0.2, head_centre[1] - jaw),
            (head_centre[0] + radius * 2, head_centre[1] - jaw),
            (head_centre[0] + radius * 2, head_centre[1] + jaw),
            (head_centre[0] - jaw * 0.2, head_centre[1] + jaw)]
    layer.polygon([rotate(p, head_centre, angle) for p in slot], TRANSPARENT)
    canvas.paste_over(layer)


def document_with_bandage(canvas, left, top, size):
    page(canvas, left + size * 0.14, top + size * 0.04, size * 0.72, size * 0.92)
    bandage(canvas, (left + size * 0.18, top + size * 0.80), (left + size * 0.82, top + size * 0.28),
            size * 0.2)


def plus(canvas, centre, size, colour):
    x, y = centre
    bar = size * 0.34
    for rect in ((x - size / 2, y - bar / 2, x + size / 2, y + bar / 2),
                 (x - bar / 2, y - size / 2, x + bar / 2, y + size / 2)):
        canvas.rectangle(rect, (255, 255, 255, 255))
    inner = size * 0.2
    for rect in ((x - size / 2 + 0.6, y - inner / 2, x + size / 2 - 0.6, y + inner / 2),
                 (x - inner / 2, y - size / 2 + 0.6, x + inner / 2, y + size / 2 - 0.6)):
        canvas.rectangle(rect, colour + (255,))


def minus(canvas, centre, size, colour):
    x, y = centre
    canvas.rectangle((x - size / 2, y - size * 0.17, x + size / 2, y + size * 0.17),
                     (255, 255, 255, 255))
    canvas.rectangle((x - size / 2 + 0.6, y - size * 0.1, x + size / 2 - 0.6, y + size * 0.1),
                     colour + (255,))


def cross(canvas, centre, size, colour, width):
    x, y = centre
    h = size / 2
    for a, b in (((x - h, y - h), (x + h, y + h)), ((x - h, y + h), (x + h, y - h))):
        canvas.capsule(a, b, width + 1.2, (255, 255, 255, 255))
    for a, b in (((x - h, y - h), (x + h, y + h)), ((x - h, y + h), (x + h, y - h))):
        canvas.capsule(a, b, width, colour + (255,))


def round_badge(size, letter):
    canvas = Canvas(size, size)
    canvas.disc((size / 2, size / 2), size / 2 - 0.25, INK + (255,))
    canvas.disc((size / 2, size / 2), size / 2 - 1.25, (56, 124, 200, 255))
    image = canvas.result()
    font = ImageFont.truetype(BOLD_FONT, size - 4)
    ImageDraw.Draw(image).text((size / 2, size / 2 + 0.5), letter, font=font, fill=(255, 255, 255),
                               anchor="mm")
    return image


# ---------------------------------------------------------------------------------------------
# Banners


def gradient(width, height, top=BANNER_TOP, bottom=BANNER_BOTTOM):
    image = Image.new("RGBA", (width, height))
    draw = ImageDraw.Draw(image)
    for y in range(height):
        t = y / max(height - 1, 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        draw.line([(0, y), (width - 1, y)], fill=colour + (255,))
    return image


def banner_text(image, x, y, name_size, tag_size):
    draw = ImageDraw.Draw(image)
    name_font = ImageFont.truetype(BOLD_FONT, name_size)
    tag_font = ImageFont.truetype(REGULAR_FONT, tag_size)
    draw.text((x + 1, y + 1), PROGRAM_NAME, font=name_font, fill=BANNER_BOTTOM)
    draw.text((x, y), PROGRAM_NAME, font=name_font, fill=(255, 255, 255))
    tag_y = y + name_size + round(name_size * 0.35)
    draw.text((x, tag_y), TAG_LINE, font=tag_font, fill=PANEL)


def emblem(size):
    """The program's icon, which the banners carry too."""
    canvas = Canvas(size, size)
    document_with_bandage(canvas, 0, 0, size)
    return canvas.result()


def banner_left():
    """The banner's left piece: the icon and the program's name."""
    image = gradient(287, 74)
    image.alpha_composite(emblem(56), (10, 9))
    banner_text(image, 74, 14, 22, 11)
    return image


def banner_middle():
    """Stretched between the two ends, so it holds only the background."""
    return gradient(294, 74)


def banner_right():
    """The banner's right piece: a wrench laid over faint pages."""
    image = gradient(220, 74)
    canvas = Canvas(220, 74)
    for offset, alpha in ((0, 60), (26, 90)):
        layer = Canvas(220, 74)
        page(layer, 96 + offset, 10 + offset / 3, 40, 52)
        faded = layer.result()
        faded.putalpha(faded.getchannel("A").point(lambda v, a=alpha: v * a // 255))
        image.alpha_composite(faded)
    wrench(canvas, (120, 64), (176, 20), 9, (214, 222, 232), (150, 164, 184))
    image.alpha_composite(canvas.result())
    return image


def about_banner():
    """The About box's banner; 434 x 85 is 217 x 40 dialog units in GTK's default font."""
    image = gradient(434, 85)
    image.alpha_composite(emblem(64), (14, 10))
    banner_text(image, 92, 14, 28, 13)
    canvas = Canvas(434, 85)
    wrench(canvas, (360, 74), (408, 22), 8, (214, 222, 232), (150, 164, 184))
    image.alpha_composite(canvas.result())
    return image


def bottom_picture():
    """The form's lower-left picture: the emblem and a wrench on the panel colour."""
    image = Image.new("RGBA", (194, 88), PANEL + (255,))
    image.alpha_composite(emblem(72), (16, 8))
    canvas = Canvas(194, 88)
    wrench(canvas, (104, 76), (160, 22), 10)
    image.alpha_composite(canvas.result())
    return image


def status_strip():
    """Three 16 x 16 row images: pending, done, failed. Hard edges, so that no blend of the
    see-through magenta shows at their rims."""
    image = Image.new("RGB", (48, 16), MAGENTA)
    draw = ImageDraw.Draw(image)
    # Pending: a grey clock face.
    draw.ellipse([1, 1, 14, 14], fill=(255, 255, 255), outline=GREY)
    draw.line([(8, 4), (8, 8), (11, 10)], fill=GREY, width=1)
    # Done: a green tick.
    draw.line([(16 + 2, 8), (16 + 6, 12), (16 + 13, 3)], fill=GREEN, width=3)
    # Failed: a red cross.
    draw.line([(32 + 3, 3), (32 + 12, 12)], fill=RED, width=3)
    draw.line([(32 + 3, 12), (32 + 12, 3)], fill=RED, width=3)
    return image


# ---------------------------------------------------------------------------------------------
# Icons


def repair_icon(size):
    canvas = Canvas(size, size)
    page(canvas, 1.5, 1.5, size * 0.6, size - 3)
    wrench(canvas, (size * 0.2, size * 0.92), (size * 0.72, size * 0.36), size * 0.16)
    return canvas.result()


def add_icon(size):
    canvas = Canvas(size, size)
    page(canvas, 1.5, 1.5, size * 0.68, size - 3)
    plus(canvas, (size * 0.72, size * 0.72), size * 0.5, GREEN)
    return canvas.result()


def remove_selected_icon(size):
    canvas = Canvas(size, size)
    page(canvas, 1.5, 1.5, size * 0.68, size - 3)
    minus(canvas, (size * 0.72, size * 0.74), size * 0.5, RED)
    return canvas.result()


def remove_all_icon(size):
    canvas = Canvas(size, size)
    page(canvas, 5, 1.5, size * 0.6, size * 0.74, lines=False)
    page(canvas, 1.5, 4.5, size * 0.6, size * 0.74)
    cross(canvas, (size * 0.72, size * 0.72), size * 0.38, RED, size * 0.12)
    return canvas.result()


# ---------------------------------------------------------------------------------------------
# Animation: a wrench turning over a page while a file is repaired.

CLIP_SIZE = 40
CLIP_FRAMES = 12
CLIP_FRAME_MS = 80


def clip_frame(index):
    canvas = Canvas(CLIP_SIZE, CLIP_SIZE)
    page(canvas, 6, 2, 28, 36)
    centre = (20, 22)
    angle = 2 * math.pi * index / CLIP_FRAMES
    handle = rotate((20, 34), centre, angle)
    head = rotate((20, 12), centre, angle)
    wrench(canvas, handle, head, 4.5)
    image = canvas.result()
    # GIF has one see-through index and no partial alpha: edges against nothing become solid.
    alpha = image.getchannel("A").point(lambda v: 255 if v >= 128 else 0)
    image.putalpha(alpha)
    return image


def write_clip(path):
    frames = [clip_frame(i) for i in range(CLIP_FRAMES)]
    # One palette for every frame, from all of them side by side; index 0 (magenta, which no
    # frame uses) is the see-through colour.
    strip = Image.new("RGB", (CLIP_SIZE * CLIP_FRAMES, CLIP_SIZE), PAGE)
    for i, frame in enumerate(frames):
        strip.paste(frame.convert("RGB"), (i * CLIP_SIZE, 0), frame)
    reduced = strip.quantize(255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = reduced.getpalette()[:255 * 3]
    palette_image = Image.new("P", (1, 1))
    palette_image.putpalette(list(MAGENTA) + palette + [0] * (3 * (255 - len(palette) // 3)))
    indexed = []
    for frame in frames:
        opaque = frame.convert("RGB").quantize(palette=palette_image, dither=Image.Dither.NONE)
        mask = frame.getchannel("A").point(lambda v: 255 if v == 0 else 0)
        opaque.paste(0, (0, 0), mask)
        indexed.append(opaque)
    indexed[0].save(path, save_all=True, append_images=indexed[1:], duration=CLIP_FRAME_MS,
                    loop=0, transparency=0, disposal=2, optimize=False)


# ---------------------------------------------------------------------------------------------
# Outputs: file name -> picture. The program's loaders refer to these names.

def outputs():
    pictures = {
        "bitmap_180_bottom_picture.png": bottom_picture(),
        "bitmap_189_banner_right.png": banner_right(),
        "bitmap_190_banner_left.png": banner_left(),
        "bitmap_192_banner_middle.png": banner_middle(),
        "bitmap_233_about_banner.png": about_banner(),
        "bitmap_270_status_strip.png": status_strip(),
        "icon_244_repair_22.png": repair_icon(22),
        "icon_245_remove_all_22.png": remove_all_icon(22),
        "icon_246_remove_selected_22.png": remove_selected_icon(22),
        "icon_247_add_22.png": add_icon(22),
        "icon_260_help_16.png": round_badge(16, "?"),
        "icon_261_about_16.png": round_badge(16, "i"),
    }
    for size in (16, 32, 48):
        pictures[f"icon_128_program_{size}.png"] = emblem(size)
    return pictures


OPAQUE = {"bitmap_180_bottom_picture.png", "bitmap_189_banner_right.png",
          "bitmap_190_banner_left.png", "bitmap_192_banner_middle.png",
          "bitmap_233_about_banner.png", "bitmap_270_status_strip.png"}

CLIP_NAME = "animation_274_repairing.gif"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, picture in outputs().items():
        if name in OPAQUE:
            picture = picture.convert("RGB")
        picture.save(os.path.join(folder, name), optimize=True)
    write_clip(os.path.join(folder, CLIP_NAME))


if __name__ == "__main__":
    main()
