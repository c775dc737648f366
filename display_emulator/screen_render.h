#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

// The device's screen: the 342 x 134 picture at the top, black until a
// transfer image has arrived, and the two text lines centred under it.
inline constexpr int kScreenTextTop = 6;
inline constexpr int kScreenLineHeight = 22;

QImage renderScreen(const std::vector<std::uint8_t> &transfer, const std::string &line1,
                    const std::string &line2);
