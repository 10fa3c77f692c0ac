#pragma once
// What the advertisement banner plays its entries on: a player over a
// rectangle of the program's window with the operations of the banner's
// host (create, load, is-loaded, show, move, release, paint). This system
// has a picture player: it decodes a JPEG or GIF picture (the first frame)
// into a strip of the host's size in RGB565, scaled to fill it. Movies have
// no player here.
#include <cstdint>
#include <string>
#include <vector>

class BannerPlayer {
public:
    virtual ~BannerPlayer() = default;
    // The host rectangle in window pixels; 1, or 0 when it cannot be made.
    virtual int Create(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // 0 when the entry loaded, a negative value when it did not.
    virtual int LoadMovie(const std::string& path) = 0;
    virtual int IsLoaded() const = 0;
    virtual void Show() = 0;
    virtual bool IsShown() const = 0;
    virtual void Move(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void Release() = 0;
    // The content as RGB565 rows of the host's size (top row first); false
    // when there is nothing to show.
    virtual bool Paint(std::vector<uint16_t>* pixels, int32_t* width, int32_t* height) const = 0;
    virtual void GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const = 0;
};

// A JPEG or GIF file to RGB565 at width x height (nearest pixel, filling
// the whole strip). False for a missing, broken or too large picture
// (larger than 2048 x 256).
bool DecodeBannerPicture(const std::string& path, int32_t width, int32_t height, std::vector<uint16_t>* out);
// The same for the picture's bytes (gif: GIF, else JPEG).
bool DecodeBannerPictureBytes(const std::vector<uint8_t>& bytes, bool gif, int32_t width, int32_t height,
                              std::vector<uint16_t>* out);

class PictureBannerPlayer : public BannerPlayer {
public:
    int Create(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    int LoadMovie(const std::string& path) override;
    int IsLoaded() const override { return m_loaded ? 1 : 0; }
    void Show() override { m_shown = true; }
    bool IsShown() const override { return m_shown; }
    void Move(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void Release() override;
    bool Paint(std::vector<uint16_t>* pixels, int32_t* width, int32_t* height) const override;
    void GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const override;
    const std::string& LoadedPath() const { return m_path; }

private:
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_created = false;
    bool m_loaded = false;
    bool m_shown = false;
    std::string m_path;
    std::vector<uint16_t> m_pixels;
};
