// The portal in Debian's headless Chromium, as a new user goes through it:
// every form is the browser's own submission, every page passes axe-core
// without a serious or critical violation.
// Usage: node portal-flows.test.mjs <lumivale-server> <scripted-model.json>
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { accessibilityProblems, openBrowser } from './lib/browser.mjs';
import { api, completion, createAccount, createSession, password, signIn, startSession, tokenIsValid }
  from './lib/portal.mjs';
import { startServer } from './lib/server.mjs';

const [binary, fixture] = process.argv.slice(2);
const email = 'jane@example.org';
let server;
let browser;
let page;
let base;
const state = {};

async function assertAccessible(name) {
  assert.deepEqual(await accessibilityProblems(page), [], `${name} has accessibility violations`);
}

// A realtime socket opened from a blank page; resolves to its close code, or
// to "open" when it stays open for the given time.
async function socketOutcome(token, waitMs = 1500) {
  const probe = await browser.context.newPage();
  try {
    return await probe.evaluate(({ url, waitMs }) => new Promise((resolve) => {
      const socket = new WebSocket(url);
      let opened = false;
      socket.onopen = () => { opened = true; setTimeout(() => resolve('open'), waitMs); };
      socket.onclose = (event) => resolve(event.code);
      setTimeout(() => resolve(opened ? 'open' : 'timeout'), waitMs + 8000);
    }), { url: `${base.replace('http', 'ws')}/ws?token=${encodeURIComponent(token)}`, waitMs });
  } finally {
    await probe.close();
  }
}

before(async () => {
  assert.ok(binary, 'usage: portal-flows.test.mjs <lumivale-server> <fixture>');
  server = await startServer(binary, fixture);
  base = server.url;
  browser = await openBrowser();
  page = browser.page;
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a new account is made on the sign-in page, with its errors beside the fields', async () => {
  await page.goto(`${base}/dashboard`);
  assert.match(page.url(), /\/auth\/desktop-auth\?return_to=/);
  await assertAccessible('the sign-in page');
  await page.getByText('Create account', { exact: true }).click();
  await page.getByLabel('E-mail').fill(email);
  await page.getByLabel('Password').fill('short');
  await page.getByRole('button', { name: 'Continue' }).click();
  await assert.doesNotReject(page.getByRole('alert').getByText('at least 8 characters').waitFor());
  assert.equal(await page.getByLabel('Password').getAttribute('aria-invalid'), 'true');
  assert.equal(await page.getByLabel('E-mail').inputValue(), email);
  assert.ok(await page.locator('#mode-create').isChecked(), 'the form stays on "Create account"');
  await assertAccessible('the sign-in page with an error');

  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.waitForURL(`${base}/dashboard`);
  await assertAccessible('the empty dashboard');

  const cookies = await browser.context.cookies(base);
  assert.ok(cookies.length > 0 && cookies.every((c) => c.httpOnly && c.sameSite === 'Lax'));
});

// The desktop sign-in, in a tab of its own: the page redirects itself to the
// app's link, which leaves a headless tab unfit for more.
async function desktopSignIn(secret, check = async () => {}) {
  const tab = await browser.context.newPage();
  try {
    await tab.goto(`${base}/auth/desktop-auth?state=pairing-1`);
    await assert.doesNotReject(tab.getByText('you will be sent back to the Lumivale app').waitFor());
    await tab.getByLabel('E-mail').fill(email);
    await tab.getByLabel('Password').fill(secret);
    await tab.getByRole('button', { name: 'Continue' }).click();
    const link = new URL(await tab.locator('#open-app').getAttribute('href'));
    assert.equal(link.protocol, 'lumivale:');
    assert.equal(link.searchParams.get('state'), 'pairing-1');
    await check(tab);
    return link.searchParams.get('token');
  } finally {
    await tab.close();
  }
}

test('the desktop sign-in says where it goes and hands a token to the app', async () => {
  state.desktopToken = await desktopSignIn(password, async (tab) => {
    assert.deepEqual(await accessibilityProblems(tab), [], 'the signed-in page has accessibility violations');
  });
  assert.ok(await tokenIsValid(base, state.desktopToken));
});

test('a session created on the web starts in the desktop app through a POST', async () => {
  await page.goto(`${base}/dashboard`);
  await page.getByRole('button', { name: 'Create session' }).click();
  assert.equal(await page.locator('[aria-invalid=true]').count(), 3);
  await assertAccessible('the creation form with errors');

  await createSession(page, base,
    { company: 'Acme', role: 'Backend Engineer', description: 'Own the checkout service.', language: 'Spanish' });
  const title = 'Acme – Backend Engineer';
  await assert.doesNotReject(page.getByRole('link', { name: title }).waitFor());
  assert.doesNotMatch(await page.content(), /token=/, 'no token is written into the page');
  await assertAccessible('the dashboard with a session');

  const link = await startSession(page, title);
  assert.equal(link.href.split('?')[0], 'lumivale://start-session');
  state.sessionId = link.searchParams.get('session_id');
  const token = link.searchParams.get('token');
  assert.ok(await tokenIsValid(base, token));
  const { status, json } = await api(base, 'GET', `/api/sessions/${state.sessionId}`, token);
  assert.equal(status, 200);
  assert.equal(json.session.language, 'Spanish');
});

test('a completed session is reviewed, its notes asked for again, exported and deleted', async () => {
  assert.equal((await api(base, 'PATCH', `/api/sessions/${state.sessionId}`, state.desktopToken, completion())).status,
    200);
  await page.goto(`${base}/dashboard`);
  const completed = page.locator('section', { has: page.getByRole('heading', { name: 'Completed' }) });
  await assert.doesNotReject(completed.getByText('12 min 34 s').waitFor());
  await completed.getByRole('link', { name: 'Acme – Backend Engineer' }).click();

  assert.equal(await page.locator('.turn.interviewer').count(), 2);
  assert.equal(await page.locator('.turn.you').count(), 2);
  assert.equal(await page.locator('.answer-card').count(), 4, 'each STAR label is a card');
  assert.equal(await page.locator('.answer-code').count(), 1);
  assert.equal(await page.locator('script').count(), 0, 'stored text is never markup');
  await assert.doesNotReject(page.getByText('<script>alert(1)</script>', { exact: false }).waitFor());
  await assertAccessible('the review page');

  await page.getByRole('button', { name: 'Generate again' }).click();
  await page.waitForURL(/#notes-title$/);
  await assert.doesNotReject(async () => {
    for (let i = 0; i < 40 && !(await page.getByText('walked through the cache design').count()); ++i) {
      await page.waitForTimeout(250);
      await page.reload();
    }
    await page.getByText('walked through the cache design').waitFor({ timeout: 1000 });
  });

  const download = page.waitForEvent('download');
  await page.getByRole('link', { name: 'Export as Markdown' }).click();
  const file = await download;
  const chunks = [];
  for await (const chunk of await file.createReadStream())
    chunks.push(chunk);
  const markdown = Buffer.concat(chunks).toString('utf8');
  assert.match(markdown, /^# Acme – Backend Engineer\n/);
  assert.match(markdown, /## Transcript\n\n```\n\[14:02\] Interviewer: Tell me/);
  assert.match(markdown, /\*\*Situation:\*\* Our checkout timed out/);
  assert.match(markdown, /walked through the cache design/);

  await page.getByText('Delete session…').click();
  await page.getByRole('button', { name: 'Delete for good' }).click();
  await page.waitForURL(`${base}/dashboard`);
  assert.equal(await page.getByRole('link', { name: 'Acme – Backend Engineer' }).count(), 0);
  assert.equal((await api(base, 'GET', `/api/sessions/${state.sessionId}`, state.desktopToken)).status, 404);
});

test('resumes are uploaded, checked, made active and deleted; unreadable files are refused', async () => {
  await page.goto(`${base}/dashboard/resumes`);
  await assertAccessible('the empty resumes page');
  await page.getByLabel('File', { exact: true }).setInputFiles({ name: 'cv.pdf', mimeType: 'application/pdf',
    buffer: Buffer.from('%PDF-1.4 this is not really a PDF') });
  await page.getByRole('button', { name: 'Upload' }).click();
  await assert.doesNotReject(page.locator('#file-error').getByText('could not be read').waitFor());
  assert.equal(await page.getByLabel('File', { exact: true }).getAttribute('aria-invalid'), 'true');
  assert.equal(await page.locator('.rows .row').count(), 0, 'nothing is stored');
  await assertAccessible('the resumes page with an error');

  for (const [name, text] of [['first.md', '# Jane Doe\nTen years of C++.'], ['second.txt', 'Jane Doe, staff engineer.']]) {
    await page.getByLabel('File', { exact: true }).setInputFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });
    await page.getByRole('button', { name: 'Upload' }).click();
    await page.waitForURL(/\/dashboard\/resumes\?uploaded=/);
    // The text just read is shown open, for checking.
    await assert.doesNotReject(page.locator('details[open] pre').getByText(text.split('\n').pop()).waitFor());
  }
  await assertAccessible('the resumes page');
  await page.getByRole('button', { name: 'Make active second.txt' }).click();
  await page.waitForURL(`${base}/dashboard/resumes`);
  const second = page.locator('li', { hasText: 'second.txt' });
  await assert.doesNotReject(second.getByText('Active', { exact: true }).waitFor());
  await page.getByRole('button', { name: 'Delete first.md' }).click();
  await page.waitForURL(`${base}/dashboard/resumes`);
  assert.equal(await page.locator('.rows .row').count(), 1);
});

test('documents take a category, change it, and go', async () => {
  await page.goto(`${base}/dashboard/documents`);
  await page.getByLabel('Title').fill('STAR stories');
  await page.getByLabel('Category').fill('prep');
  await page.getByLabel('File', { exact: true }).setInputFiles({ name: 'stories.md', mimeType: 'text/markdown',
    buffer: Buffer.from('- The checkout outage\n- The data migration') });
  await page.getByRole('button', { name: 'Upload' }).click();
  await page.waitForURL(/\/dashboard\/documents\?uploaded=/);
  await assertAccessible('the documents page');
  await page.getByLabel('Category of STAR stories').fill('portfolio');
  await page.getByRole('button', { name: 'Save category' }).click();
  await page.waitForURL(`${base}/dashboard/documents`);
  const { json } = await api(base, 'GET', '/api/documents', state.desktopToken);
  assert.deepEqual(json.documents.map((d) => [d.title, d.category]), [['STAR stories', 'portfolio']]);

  // A form whose anti-forgery token is not this sign-in's is refused.
  await page.evaluate(() => document.querySelectorAll('input[name=csrf]').forEach((i) => { i.value = 'forged'; }));
  await page.getByRole('button', { name: 'Delete STAR stories' }).click();
  await assert.doesNotReject(page.getByText('not sent from your dashboard').waitFor());
  await page.goto(`${base}/dashboard/documents`);
  await page.getByRole('button', { name: 'Delete STAR stories' }).click();
  await page.waitForURL(`${base}/dashboard/documents`);
  assert.equal(await page.locator('.rows .row').count(), 0);
});

test('stories come from scored practice and are written, searched, edited, merged, switched off and deleted',
  async () => {
    await page.goto(`${base}/dashboard/stories`);
    await assertAccessible('the empty stories page');
    const practice = { job_title: 'Engineer', question_text: 'Tell me about a migration you led.',
      candidate_response: 'I moved billing onto a ledger with dual writes and nightly reconciliation.' };
    assert.equal((await api(base, 'POST', '/api/mock-interview/evaluate-response', state.desktopToken, practice)).status,
      200);
    await page.reload();
    const practised = page.locator('li.story', { hasText: 'dual writes' });
    await assert.doesNotReject(practised.getByText('Scored 7.5 / 10').waitFor());
    await assert.doesNotReject(practised.getByText('Used in live answers').waitFor());

    const write = page.getByRole('region', { name: 'Write a story' });
    await write.getByLabel('Title').fill('Pager rota');
    await write.getByLabel('Story').fill('I rebuilt the on-call rota <b>fairly</b>.');
    await page.getByRole('button', { name: 'Save story' }).click();
    await page.waitForURL(/\/dashboard\/stories#story-/);
    await assert.doesNotReject(page.locator('.story-text').getByText('I rebuilt the on-call rota <b>fairly</b>.')
      .waitFor());
    assert.equal(await page.locator('li.story b').count(), 0, 'stored text is never markup');
    await assertAccessible('the stories page');

    await page.getByLabel('Search your stories').fill('ledger billing');
    await page.getByRole('button', { name: 'Search' }).click();
    assert.equal(await page.locator('li.story').count(), 1);
    await assertAccessible('the stories page with a search');
    await page.getByRole('link', { name: 'Show all' }).click();

    const story = (title) => page.locator('li.story', { has: page.getByRole('heading', { name: title }) });
    const rota = story('Pager rota');
    await rota.getByText('Edit Pager rota').click();
    await rota.getByLabel('Title').fill('On-call rota');
    await rota.getByRole('button', { name: 'Save changes' }).click();
    await page.waitForURL(/#story-/);
    const { json: listed } = await api(base, 'GET', '/api/stories', state.desktopToken);
    assert.deepEqual(listed.stories.map((s) => s.title).sort(), ['On-call rota', 'Tell me about a migration you led.']);

    await page.getByRole('button', { name: 'Stop using in live answers On-call rota' }).click();
    await page.waitForURL(/#story-/);
    await assert.doesNotReject(story('On-call rota').getByText('Not used in live answers').waitFor());

    const kept = page.locator('li.story', { hasText: 'dual writes' });
    await kept.getByLabel('Merge into this story').selectOption({ label: 'On-call rota' });
    await kept.getByRole('button', { name: /^Merge/ }).click();
    await page.waitForURL(/#story-/);
    assert.equal(await page.locator('li.story').count(), 1);
    await assert.doesNotReject(page.locator('li.story').getByText('on-call rota', { exact: false }).first().waitFor());

    await page.getByRole('button', { name: /^Delete Tell me about a migration/ }).click();
    await page.waitForURL(`${base}/dashboard/stories`);
    assert.equal(await page.locator('li.story').count(), 0);
    assert.deepEqual((await api(base, 'GET', '/api/stories', state.desktopToken)).json.stories, []);
  });

test('the password is changed only with the current one', async () => {
  await page.goto(`${base}/dashboard/account`);
  await assertAccessible('the account page');
  const newPassword = 'a brand new passphrase';
  await page.getByLabel('Current password').fill('not the password');
  await page.getByLabel('New password', { exact: false }).first().fill(newPassword);
  await page.getByLabel('New password, again').fill(newPassword);
  await page.getByRole('button', { name: 'Change password' }).click();
  await assert.doesNotReject(page.locator('#password-error').getByText('Wrong password').waitFor());
  assert.equal(await page.getByLabel('Current password').getAttribute('aria-invalid'), 'true');
  await assertAccessible('the account page with an error');

  await page.getByLabel('Current password').fill(password);
  await page.getByLabel('New password', { exact: false }).first().fill(newPassword);
  await page.getByLabel('New password, again').fill(newPassword);
  await page.getByRole('button', { name: 'Change password' }).click();
  await assert.doesNotReject(page.getByRole('status').getByText('Your password was changed').waitFor());
  state.password = newPassword;
});

test('signing out everywhere revokes every token, the live socket included', async () => {
  const oldToken = state.desktopToken;
  assert.equal(await socketOutcome(oldToken, 300), 'open');
  const live = browser.context.newPage().then(async (probe) => {
    const code = await probe.evaluate((url) => new Promise((resolve) => {
      const socket = new WebSocket(url);
      socket.onclose = (event) => resolve(event.code);
      socket.onopen = () => { window.opened = true; };
    }), `${base.replace('http', 'ws')}/ws?token=${encodeURIComponent(oldToken)}`);
    await probe.close();
    return code;
  });
  await page.waitForTimeout(500);

  await page.goto(`${base}/dashboard/account`);
  await page.getByRole('button', { name: 'Sign out everywhere' }).click();
  await page.waitForURL(/\/auth\/desktop-auth/);
  assert.equal(await live, 4001, 'the open socket is closed as signed out');
  assert.equal(await tokenIsValid(base, oldToken), false);
  assert.equal((await api(base, 'GET', '/api/sessions', oldToken)).status, 401);
  assert.equal(await socketOutcome(oldToken), 4001);
  await page.goto(`${base}/dashboard`);
  assert.match(page.url(), /\/auth\/desktop-auth/, 'this browser is signed out too');

  const fresh = await desktopSignIn(state.password);
  assert.ok(await tokenIsValid(base, fresh));
  assert.equal((await api(base, 'GET', '/api/sessions', fresh)).status, 200);
  assert.equal(await socketOutcome(fresh, 300), 'open');
  state.desktopToken = fresh;
});

test('the account is deleted, with everything in it, only after the password', async () => {
  await signIn(page, base, email, state.password);
  await page.waitForURL(`${base}/dashboard`);
  await page.goto(`${base}/dashboard/account`);
  await page.getByLabel('Your password').fill('wrong password');
  await page.getByRole('button', { name: 'Delete my account' }).click();
  await assert.doesNotReject(page.locator('#delete-error').getByText('the account was kept').waitFor());

  await page.getByLabel('Your password').fill(state.password);
  await page.getByRole('button', { name: 'Delete my account' }).click();
  await assert.doesNotReject(page.getByRole('heading', { name: 'Account deleted' }).waitFor());
  await assertAccessible('the account-deleted page');
  assert.equal(await tokenIsValid(base, state.desktopToken), false);

  await signIn(page, base, email, state.password);
  await assert.doesNotReject(page.getByRole('alert').getByText('Wrong e-mail address or password').waitFor());
  // The address is free again.
  await createAccount(page, base, email);
});
