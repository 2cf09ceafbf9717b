/*
 * Checks that Winsock stays started as long as one client lives: a probe socket opens with one or
 * two clients alive and fails after the last is gone.
 */
#include "platform/internet/IcmpClient.h"

#include <gtest/gtest.h>

#include <winsock2.h>

namespace tervane {
namespace {

// Sockets work only between WSAStartup and the matching WSACleanup.
bool SocketsUsable() {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  ::closesocket(s);
  return true;
}

TEST(TIdIcmpClient, HoldingOneKeepsTheSocketLayerStarted) {
  {
    TIdIcmpClient client(nullptr);
    EXPECT_TRUE(client.SocketsStarted());
    EXPECT_TRUE(SocketsUsable());
    {
      TIdIcmpClient second(nullptr);
      EXPECT_TRUE(SocketsUsable());
    }
    EXPECT_TRUE(SocketsUsable()) << "one client's end must not end the other's start";
  }
  // This holds only if nothing else in the process keeps Winsock started.
  EXPECT_FALSE(SocketsUsable()) << "creation and destruction are not balanced";
  EXPECT_EQ(::WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
}  // namespace tervane
