// The languages the page speaks: the browser set to each (engines.mjs's
// `language`), and the page's own lines as a person then reads them. The
// trick itself is Russian in every language.
export const LANGUAGES = [
  {
    name: 'English', code: 'en-US',
    loading: 'Loading…',
    ended: 'The trick has ended. Enter or reloading the page plays it again.',
    file: 'This page must be opened from a web server over HTTP, not as a file: sh scripts/web-serve.sh',
  },
  {
    name: 'Russian', code: 'ru-RU',
    loading: 'Загрузка…',
    ended: 'Фокус окончен. Enter или обновление страницы — сыграть снова.',
    file: 'Эту страницу нужно открывать с веб-сервера по HTTP, а не как файл: sh scripts/web-serve.sh',
  },
];

// The language of a browser that no test has set one for.
export const [ENGLISH] = LANGUAGES;
