#pragma once

// The one type WebView2.h takes from the Windows SDK's EventToken.h, which mingw-w64 does not
// ship: the token that identifies an event handler for its later removal.

typedef struct EventRegistrationToken {
    __int64 value;
} EventRegistrationToken;
