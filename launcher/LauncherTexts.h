#pragma once
// The launcher's own texts, in code page 949 (the program's ANSI code page).

namespace tervane::launcher_text {

inline constexpr char kApplicationTitle[] = "\xBE\xCF\xC8\xA3\xC3\xBC\xC5\xA9";  // 암호체크
inline constexpr char kAlreadyRunning[] =
    "\xC0\xCC\xB9\xCC \xC7\xC1\xB7\xCE\xB1\xD7\xB7\xA5\xC0\xCC \xBD\xC7\xC7\xE0\xC1\xDF\xC0\xD4\xB4\xCF\xB4\xD9.";  // 이미 프로그램이 실행중입니다.

// The logon form.
inline constexpr char kLogonCaption[] = "\xBB\xE7\xBF\xEB\xC0\xDA \xC0\xCE\xC1\xF5(v1.0.6.1)";  // 사용자 인증(v1.0.6.1)
inline constexpr char kLogonHint[] =
    "\xC5\xD7\xB8\xA3\xB9\xD9\xB3\xD7 \xBD\xC3\xBD\xBA\xC5\xDB\xBF\xA1 \xC1\xA2\xBC\xD3\xC7\xD5\xB4\xCF\xB4\xD9.";  // 테르바네 시스템에 접속합니다.
inline constexpr char kDbPath[] = "DB \xB0\xE6\xB7\xCE";                 // DB 경로
inline constexpr char kShopId[] = "\xC6\xC7\xB8\xC5\xC1\xA1ID";          // 판매점ID
inline constexpr char kPassword[] = "\xBA\xF1\xB9\xD0\xB9\xF8\xC8\xA3";  // 비밀번호
inline constexpr char kLogin[] = "\xB7\xCE\xB1\xD7\xC0\xCE";             // 로그인
inline constexpr char kQuit[] = "\xC1\xBE  \xB7\xE1";                    // 종  료
inline constexpr char kCustomerCentrePrefix[] = "\xB0\xED\xB0\xB4\xBC\xBE\xC5\xCD : ";  // "고객센터 : "
inline constexpr char kFixedFont[] = "\xB1\xBC\xB8\xB2\xC3\xBC";                       // 굴림체
inline constexpr char kProductFolderText[] = "C:\\TERVANE";
inline constexpr char kServerMode[] = "Server";
inline constexpr char kLocalMode[] = "Local";
// The name of the skin the logon form stores.
inline constexpr char kStoredSkinName[] = "Tervane (internal)";

// The logon form's messages.
inline constexpr char kEnterPassword[] = "\xBE\xCF\xC8\xA3\xB8\xA6 \xC0\xD4\xB7\xC2\xC7\xCF\xBC\xBC\xBF\xE4";  // 암호를 입력하세요
inline constexpr char kChooseShopAgain[] =
    "\xC6\xC7\xB8\xC5\xC1\xA1\xC0\xBB \xB4\xD9\xBD\xC3 \xBC\xB1\xC5\xC3\xC7\xCF\xBC\xBC\xBF\xE4";  // 판매점을 다시 선택하세요
inline constexpr char kAccessRefused[] = "\xC1\xA2\xB1\xD9\xB0\xC5\xBA\xCE\xB5\xC7\xBE\xFA\xBD\xC0\xB4\xCF\xB4\xD9.";  // 접근거부되었습니다.
// Follows "<maker>(<telephone>" in the access-refused text.
inline constexpr char kContactSuffix[] = ")\xB7\xCE \xB9\xAE\xC0\xC7\xC7\xCF\xBC\xBC\xBF\xE4.";  // ")로 문의하세요."
// Local mode when the central server cannot be reached at start: the stored password decides.
inline constexpr char kServerUnreachable[] =
    "\xC1\xDF\xBE\xD3 \xBC\xAD\xB9\xF6\xBF\xA1 \xC1\xA2\xBC\xD3\xC7\xD2 \xBC\xF6 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.";  // 중앙 서버에 접속할 수 없습니다.
inline constexpr char kStoredPasswordDecides[] =
    "\xC0\xFA\xC0\xE5\xB5\xC8 \xBE\xCF\xC8\xA3\xB7\xCE \xB7\xCE\xB1\xD7\xC0\xCE\xC7\xD5\xB4\xCF\xB4\xD9.";  // 저장된 암호로 로그인합니다.
// A shop whose access flag is neither "Y" nor "N": followed by the same contact sentence as the
// access-refused text.
inline constexpr char kAccessNotSet[] =
    "\xC1\xA2\xB1\xD9\xB1\xC7\xC7\xD1\xC0\xCC \xC1\xF6\xC1\xA4\xB5\xC7\xC1\xF6 \xBE\xCA\xBE\xD2\xBD\xC0\xB4\xCF\xB4\xD9.";  // 접근권한이 지정되지 않았습니다.
// The message boxes' button, in the launcher's language.
inline constexpr char kOkButton[] = "\xC8\xAE\xC0\xCE";  // 확인
inline constexpr char kWrongPassword[] = "\xBE\xCF\xC8\xA3\xB0\xA1 \xC6\xB2\xB8\xB3\xB4\xCF\xB4\xD9.";  // 암호가 틀립니다.
inline constexpr char kCheckAndRetry[] =
    "\xC8\xAE\xC0\xCE\xC7\xCF\xB0\xED \xB4\xD9\xBD\xC3 \xC1\xA2\xBC\xD3\xC7\xCF\xBC\xBC\xBF\xE4";  // 확인하고 다시 접속하세요

// The version check and the download form.
inline constexpr char kMainExeMissing[] =
    "\xBD\xC7\xC7\xE0\xC8\xAD\xC0\xCF\xC0\xCC \xC1\xB8\xC0\xE7\xC7\xCF\xC1\xF6 \xBE\xCA\xBE\xC6 "
    "\xB4\xD9\xBF\xEE\xB7\xCE\xB5\xE5\xC7\xD5\xB4\xCF\xB4\xD9.";  // 실행화일이 존재하지 않아 다운로드합니다.
inline constexpr char kDownloadCaption[] = "\xC8\xAD\xC0\xCF\xB3\xBB\xB7\xC1\xB9\xDE\xB1\xE2";  // 화일내려받기
inline constexpr char kFileNameLabel[] = "\xC8\xAD\xC0\xCF\xB8\xED :";                        // 화일명 :
inline constexpr char kDownloading[] =
    "\xBA\xAF\xB0\xE6\xB5\xC8 \xC8\xAD\xC0\xCF\xC0\xBB \xB4\xD9\xBF\xEE\xB9\xDE\xB4\xC2\xC1\xDF\xC0\xD4\xB4\xCF\xB4\xD9.";  // 변경된 화일을 다운받는중입니다.
inline constexpr char kMainExeUpdated[] = "\xBD\xC7\xC7\xE0\xC8\xAD\xC0\xCF \xBE\xF7\xB5\xA5\xC0\xCC\xC6\xAE\xBF\xCF\xB7\xE1";  // 실행화일 업데이트완료
inline constexpr char kBillingLibraryUpdated[] = "HiworksBillAPI\xBE\xF7\xB5\xA5\xC0\xCC\xC6\xAE\xBF\xCF\xB7\xE1";  // HiworksBillAPI업데이트완료
inline constexpr char kDownloadFailed[] =
    "\xBA\xAF\xB0\xE6\xB5\xC8 \xC8\xAD\xC0\xCF\xC0\xBB \xB4\xD9\xBF\xEE\xB9\xDE\xC1\xF6 \xB8\xF8\xC7\xCF\xBF\xB4\xBD\xC0\xB4\xCF\xB4\xD9.";  // 변경된 화일을 다운받지 못하였습니다.
inline constexpr char kRunAgain[] =
    "\xC7\xC1\xB7\xCE\xB1\xD7\xB7\xA5\xC0\xBB \xB4\xD9\xBD\xC3 \xBD\xC7\xC7\xE0\xC7\xCF\xBC\xBC\xBF\xE4";  // 프로그램을 다시 실행하세요

}  // namespace tervane::launcher_text
