// The operator-facing texts, exactly as shown (spaces and punctuation are
// part of them).
#pragma once

// Marks a text for the translation tools (lupdate reads it as QT_TR_NOOP);
// the core itself stays free of Qt and always speaks Chinese.
#define CARDTOOL_TEXT(text) text

namespace cardtool::text {

inline constexpr const char* kApplicationTitle = CARDTOOL_TEXT("IC卡发卡演示程序");
inline constexpr const char* kBoxCaption = "IC Card Tool";

// Connection panel.
inline constexpr const char* kOpenPort = CARDTOOL_TEXT("打开串口");
inline constexpr const char* kClosePort = CARDTOOL_TEXT("关闭串口");
inline constexpr const char* kPortEmpty = CARDTOOL_TEXT("端口不能为空");
inline constexpr const char* kOpenFailed = CARDTOOL_TEXT("打开串口失败");
inline constexpr const char* kOpenDone = CARDTOOL_TEXT("打开串口成功");
inline constexpr const char* kCloseDone = CARDTOOL_TEXT("关闭串口成功");
inline constexpr const char* kCloseFailed = CARDTOOL_TEXT("关闭串口失败");
inline constexpr const char* kAddressRead = CARDTOOL_TEXT("读取地址成功");
inline constexpr const char* kAddressSet = CARDTOOL_TEXT("修改设备地址成功");
inline constexpr const char* kAddressNotSet = CARDTOOL_TEXT("修改设备地址失败");
inline constexpr const char* kUsbPort = "USB";

// PSC verification and change.
inline constexpr const char* kOldPscLength = CARDTOOL_TEXT(" 密码位数不是6位 ");
inline constexpr const char* kNewPscLength = CARDTOOL_TEXT(" 新密码位数不是6位 ");
inline constexpr const char* kOldPscNotHex = CARDTOOL_TEXT(" 密码不是十六进制数字 ");
inline constexpr const char* kNewPscNotHex = CARDTOOL_TEXT(" 新密码不是十六进制数字 ");
inline constexpr const char* kVerified = CARDTOOL_TEXT(" 校验密码成功");
inline constexpr const char* kVerifyFailedPrefix = CARDTOOL_TEXT(" 校验密码失败,卡片错误计数为: ");
inline constexpr const char* kConfirmChange = CARDTOOL_TEXT(" 是否校验了密码并确定要修改密码 ");
// The new PSC asked for a second time, masked, before it is written (the
// loop's start and the change button), and the refusal when the two differ.
inline constexpr const char* kNewPscAgain = CARDTOOL_TEXT("请再次输入新密码");
inline constexpr const char* kNewPscMismatch = CARDTOOL_TEXT(" 两次输入的新密码不一致 ");
inline constexpr const char* kChanged = CARDTOOL_TEXT("修改密码成功");
inline constexpr const char* kChangeFailed = CARDTOOL_TEXT("修改密码失败");

// Issuing loop.
inline constexpr const char* kInsertCard = CARDTOOL_TEXT("请插入卡片");
inline constexpr const char* kNotSle4442 = CARDTOOL_TEXT("非4442卡，请换卡！");
inline constexpr const char* kChangeFailedPrefix = CARDTOOL_TEXT(" 修改密码失败,卡片错误计数为: ");
inline constexpr const char* kPowerOffFailed = CARDTOOL_TEXT(" 卡片下电失败,请检查卡片 ");
inline constexpr const char* kPowerOnFailed = CARDTOOL_TEXT(" 卡片上电失败,请检查卡片 ");
inline constexpr const char* kLoopStopped = CARDTOOL_TEXT("发卡结束");
// Appended to kVerifyFailedPrefix and the count 1: the card has one attempt
// left, so the loop presented nothing to it.
inline constexpr const char* kLastAttemptKept = CARDTOOL_TEXT(",仅剩最后一次机会,未校验 ");
// A new card's error counter or first bytes could not be read; nothing was
// presented and the next tick tries again.
inline constexpr const char* kCardUnread = CARDTOOL_TEXT("读卡失败，暂不校验密码");
// Status answers were lost while a finished card was in the reader, and the
// card now in the slot cannot be read either: nothing is presented to it
// until it can be told apart.
inline constexpr const char* kCardUnconfirmed = CARDTOOL_TEXT("状态读取失败，等待确认卡片");
// After lost status answers the card in the slot reads like the one the
// loop finished with, which had a PSC presented or written: it is left
// alone; a new card has to be taken out and put in again.
inline constexpr const char* kCardUnclear = CARDTOOL_TEXT("无法确认是否换了卡片，新卡请取出重插");

// Card-number list and card buttons.
inline constexpr const char* kNotIssued = CARDTOOL_TEXT("未发卡");
inline constexpr const char* kIssued = CARDTOOL_TEXT("已发卡");
inline constexpr const char* kCardNumberRead = CARDTOOL_TEXT("读卡片数据成功,卡号：");
inline constexpr const char* kCardWritten = CARDTOOL_TEXT("写入卡片数据成功");
inline constexpr const char* kCardNotWritten = CARDTOOL_TEXT("写入卡片数据失败");
inline constexpr const char* kCardPresent = CARDTOOL_TEXT("检测到卡片");
inline constexpr const char* kNoCard = CARDTOOL_TEXT("没有检测到卡片");

// Files beside the program.
inline constexpr const char* kCardNumberFile = "Orvia卡制卡数据16位.txt";
inline constexpr const char* kIssuedFile = "已发卡.txt";
inline constexpr const char* kNotIssuedFile = "未发卡.txt";

// Every text above that the window shows, for the window's translation.
inline constexpr const char* kShownTexts[] = {
    kApplicationTitle,
    kOpenPort,
    kClosePort,
    kPortEmpty,
    kOpenFailed,
    kOpenDone,
    kCloseDone,
    kCloseFailed,
    kAddressRead,
    kAddressSet,
    kAddressNotSet,
    kOldPscLength,
    kNewPscLength,
    kOldPscNotHex,
    kNewPscNotHex,
    kVerified,
    kVerifyFailedPrefix,
    kConfirmChange,
    kNewPscAgain,
    kNewPscMismatch,
    kChanged,
    kChangeFailed,
    kInsertCard,
    kNotSle4442,
    kChangeFailedPrefix,
    kPowerOffFailed,
    kPowerOnFailed,
    kLoopStopped,
    kLastAttemptKept,
    kCardUnread,
    kCardUnconfirmed,
    kCardUnclear,
    kNotIssued,
    kIssued,
    kCardNumberRead,
    kCardWritten,
    kCardNotWritten,
    kCardPresent,
    kNoCard,
};

}  // namespace cardtool::text
